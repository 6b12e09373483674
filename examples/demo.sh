#!/usr/bin/env bash
# The demo: the stand-in simulator loads kx4_sound.gau with the demo
# aircraft's sound.ini, flies flight.scn on the module's real timer, and
# records what the module played, in real time: the 32-bit build to
# build/demo/demo.wav, then the 64-bit build to build/demo/demo_x86_64.wav.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
out=$build/demo
mkdir -p "$out"
ini=$(winepath -w "$here/demo_aircraft/sound.ini" 2>/dev/null)
raw=$out/capture.raw

# A private PulseAudio server with a null sink paces the sound in real time;
# without one, ALSA writes the samples to a file as fast as Wine mixes them.
pulse=0
if command -v pulseaudio >/dev/null && command -v parec >/dev/null; then
  export XDG_RUNTIME_DIR=$out/pulse
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  if HOME=$XDG_RUNTIME_DIR pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
       --load="module-null-sink sink_name=cap rate=48000" --load="module-native-protocol-unix" 2>/dev/null; then
    pactl set-default-sink cap >/dev/null 2>&1 || true
    pulse=1
  fi
fi
stop_pulse() { [ $pulse = 1 ] && HOME=$XDG_RUNTIME_DIR pulseaudio --kill 2>/dev/null || true; }
trap stop_pulse EXIT

watch=(--watch demo_engine --watch demo_gear --watch demo_click --watch demo_warning --watch SoundIsMuted)
cd "$here/demo_aircraft"

# play ARCH HOST WAV: the ARCH build's host program HOST flies the demo
# through the same build's kx4_sound.gau; what it played is written to WAV.
play() {
  local bin=$build/$1/bin host=$2 wav=$3
  rm -f "$raw"
  if [ $pulse = 1 ]; then
    parec -d cap.monitor --format=s16le --rate=48000 --channels=2 > "$raw" &
    local rec=$!
    # The first connection after the server starts loses its first moments: warm it.
    parec -d cap.monitor --format=s16le --rate=48000 --channels=2 >/dev/null & local warm=$!; sleep 0.5; kill $warm 2>/dev/null || true
    wine "$bin/$host" run "$bin/kx4_sound.gau" --params "$ini" --script flight.scn "${watch[@]}"
    kill $rec 2>/dev/null || true; wait $rec 2>/dev/null || true
    sox -q -t raw -r 48000 -e signed -b 16 -c 2 "$raw" "$wav"
  else
    export ALSA_CONFIG_PATH=$out/asoundrc
    printf 'pcm.!default { type file slave.pcm "nullpcm" file "%s" format "raw" }\npcm.nullpcm { type null }\n' "$raw" > "$ALSA_CONFIG_PATH"
    wine "$bin/$host" run "$bin/kx4_sound.gau" --params "$ini" --script flight.scn "${watch[@]}"
    sox -q -t raw -r 48000 -e floating-point -b 32 -c 2 "$raw" "$wav"
  fi
  echo
  echo "== what the module played: $wav"
  sox "$wav" -n stat 2>&1 | grep -E "Length|Maximum amplitude|RMS +amplitude" || true
}

echo "== kx4_sound.gau, 32-bit (for 32-bit simulators), in panelhost (simulator version 10.0.61259.0), flying examples/demo_aircraft/flight.scn"
play i686 panelhost.exe "$out/demo.wav"
echo
echo "== kx4_sound.gau, 64-bit (for 64-bit simulators), in the 64-bit panelhost (simulator version 5.3.17.28160), the same flight"
play x86_64 panelhost_v5.exe "$out/demo_x86_64.wav"

bin64=$build/x86_64/bin
echo
echo "== Tarnwing.dll in panelhost (64-bit): G-meter, battery top-up, engine auto-start"
wine "$bin64/panelhost.exe" run "$bin64/Tarnwing.dll" --host-clock --script "$here/tarnwing_demo.txt" \
  --watch kx4_gmeter --watch kx4_fuelselector
