# Wine as the project runs its programs, sourced by run, the tools, the demo
# and the tests' scripts:
#   . tools/wine_env.sh
# The prefix is KX4_WINEPREFIX, else the project's build/wineprefix (never a
# WINEPREFIX left in the user's shell); WINEPREFIX is set to it. Wine's debug
# channels stay off unless WINEDEBUG says otherwise; neither Mono nor Gecko is
# loaded (Wine would offer to install them, and starts faster without).
# no_audio_driver takes every audio driver away for the rest of a script (or
# of a subshell), as on a build server: DirectSound finds no device there.
# The prefix's steps, each on $WINEPREFIX as it is when called:
#   make_prefix          made new and headless, unless it is made already
#   ready_prefix BIN     once, Wine's audio devices set up by a short first run
#                        of BIN's panelhost; the stand-in SimConnect installed
#   start_wine BIN       Wine's server and desktop started for a run of tests
#   stop_wine            and stopped
kx4_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${KX4_WINEPREFIX:-$kx4_top/build/wineprefix}
export KX4_WINEPREFIX=$WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

no_audio_driver() { export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv=d"; }

# Wine's null graphics driver: windows exist without a display.
make_prefix() {
  [ -f "$WINEPREFIX/.kx4-ready" ] || [ -f "$WINEPREFIX/.kx4-made" ] && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"  # the build folder may not be there yet
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.kx4-made"
}

# Many test programs setting up Wine's audio devices at once can find no
# device: one program does it first. The SimConnect assembly is the 32-bit
# build's (BIN/../../i686), refreshed at every run.
ready_prefix() {
  local bin=$1
  make_prefix
  if [ ! -f "$WINEPREFIX/.kx4-ready" ]; then
    warm_up "$bin"
    wineserver -w
    touch "$WINEPREFIX/.kx4-ready"
  fi
  "$kx4_top/tools/install_simconnect.sh" "$bin/../.." || true
}

# A few frames of the demo's configuration in BIN's panelhost.
warm_up() {
  local bin=$1 ini
  ini=$(winepath -w "$kx4_top/examples/demo_aircraft/sound.ini" 2>/dev/null)
  "$kx4_top/tools/wine_run.sh" "$bin/panelhost.exe" run "$bin/kx4_sound.gau" \
    --params "$ini" --host-clock --warmup-ms 0 --frames 3 </dev/null >/dev/null 2>&1 || true
}

# Wine's server and its helpers (services.exe, winedevice.exe, plugplay.exe,
# explorer.exe's desktop ...) outlive the program that starts them and hold
# its output open: ctest would count a test that happened to start them until
# the last of them quit, and wait for them. So a run of tests starts them
# first, on /dev/null: the server kept (persistent) until stop_wine, and the
# desktop held by a window that stays open (notepad, which every Wine has),
# since its explorer.exe quits a second after its last user.
start_wine() {
  local bin=$1
  wineserver -k 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  (wine notepad </dev/null >/dev/null 2>&1 &)
  warm_up "$bin"
}

stop_wine() { wineserver -k 2>/dev/null || true; }
