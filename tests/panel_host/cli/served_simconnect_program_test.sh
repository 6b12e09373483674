#!/usr/bin/env bash
# The panelhost program connects a module kept beside a SimConnect.dll that
# is not panelhost's (one whose every open fails) to its own stand-in, when
# it runs the scenario itself and when it runs on in a copy stamped with the
# scenario's host version; `simconnect off` still gives none. Each module of
# this width: the sound module, and on 64-bit Tarnwing.
#   served_simconnect_program_test.sh PANELHOST BIN_FOLDER
set -u
host=$1 bin=$2
here=$(cd "$(dirname "$0")/../../.." && pwd)
. "$here/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/kx4_sound.gau" "$bin/unanswering/SimConnect.dll" "$work/"
[ -f "$bin/Tarnwing.dll" ] && cp "$bin/Tarnwing.dll" "$work/"
# The sound module says it is connected; Tarnwing tops the battery up through SimObject data.
sound_connected='at 4 expect SimConnected == 1'
sound_alone='at 4 expect SimConnected == 0'
tarnwing_connected='at 1.5s expect simvar ELECTRICAL BATTERY VOLTAGE > 20'
tarnwing_alone='at 1.5s expect simvar ELECTRICAL BATTERY VOLTAGE == 17.5'
fail=0
# fly NAME MODULE SETTINGS EXPECTATION: the scenario in the folder beside the module, exit 0 or a failure.
fly() {
  printf 'module %s\n%b%s\n' "$2" "$3" "$4" > "$work/$1.scn"
  out=$("$here/tools/wine_run.sh" "$host" run --quiet --no-device --scenario "$(winepath -w "$work/$1.scn" 2>/dev/null)" 2>&1)
  rc=$?
  [ $rc = 0 ] || { echo "$1: exit $rc"; echo "$out"; fail=1; }
}
for version in "" "host 2.5.0.7\n"; do
  tag=${version:+stamped}
  fly "sound${tag}" kx4_sound.gau "${version}params\nclock host\n" "$sound_connected"
  fly "sound${tag}_off" kx4_sound.gau "${version}simconnect off\nparams\nclock host\n" "$sound_alone"
  [ -f "$work/Tarnwing.dll" ] || continue
  fly "tarnwing${tag}" Tarnwing.dll "${version}clock host\naircraft battery 17.5\n" "$tarnwing_connected"
  fly "tarnwing${tag}_off" Tarnwing.dll "${version}simconnect off\nclock host\naircraft battery 17.5\n" "$tarnwing_alone"
done
[ $fail = 0 ] && echo "connected to panelhost's stand-in beside another SimConnect.dll, in the program and its stamped copy"
exit $fail
