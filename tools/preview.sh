#!/usr/bin/env bash
# Flies a scenario in panelhost and records what it played in real time:
#   tools/preview.sh BUILD SCENARIO OUT [panelhost run options...]
# The module the scenario names picks the host: a module built for 32-bit
# simulators runs in build/i686/bin/panelhost.exe, a 64-bit one in
# build/x86_64/bin/panelhost.exe; KX4_ARCH=i686 or x86_64 chooses when both
# builds hold the module (kx4_sound.gau). A private PulseAudio server with a null sink
# paces the sound in real time; parec records its monitor, panelhost cuts the
# run's part out as OUT/sound.wav with OUT/steps.wav (a click at each step)
# and sox draws OUT/sound.png: left, right and the steps, one panel each.
# The exit status is panelhost's: 0 when every expectation was met.
set -uo pipefail
build=$(cd "$1" && pwd)
scenario=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
shift 3
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/sound.wav "$out"/steps.wav "$out"/sound.png

module=$(sed -n 's/^[[:space:]]*module[[:space:]]\{1,\}\(.*[^[:space:]]\)[[:space:]]*$/\1/p' "$scenario" | head -1)
arch=${KX4_ARCH:-i686}
if [ -z "${KX4_ARCH:-}" ] && [ -n "$module" ] && [ ! -e "$build/i686/bin/$module" ] && [ -e "$build/x86_64/bin/$module" ]; then arch=x86_64; fi
host=$build/$arch/bin/panelhost.exe

pulse=0
if command -v pulseaudio >/dev/null && command -v parec >/dev/null; then
  export XDG_RUNTIME_DIR=$out/.pulse
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  HOME=$XDG_RUNTIME_DIR pulseaudio --kill >/dev/null 2>&1 || true
  if HOME=$XDG_RUNTIME_DIR pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
       --load="module-null-sink sink_name=cap rate=48000" --load="module-native-protocol-unix" 2>/dev/null; then
    pactl set-default-sink cap >/dev/null 2>&1 || true
    pulse=1
  fi
fi
rec=
stop_all() {
  [ -n "$rec" ] && { kill "$rec" 2>/dev/null; wait "$rec" 2>/dev/null; }
  [ $pulse = 1 ] && HOME=$XDG_RUNTIME_DIR pulseaudio --kill 2>/dev/null
  rm -f "$out/capture.raw"
  true
}
trap stop_all EXIT

capture=()
if [ $pulse = 1 ]; then
  # The first connection after the server starts loses its first moments: warm it.
  parec -d cap.monitor --format=s16le --rate=48000 --channels=2 >/dev/null & warm=$!
  sleep 0.5; kill $warm 2>/dev/null; wait $warm 2>/dev/null
  parec -d cap.monitor --latency-msec=20 --format=s16le --rate=48000 --channels=2 > "$out/capture.raw" &
  rec=$!
  capture=(--capture "$out/capture.raw")
else
  echo "preview: no PulseAudio (pulseaudio, parec): the sound is not recorded" >&2
fi

echo "== $(basename "$scenario") in $arch panelhost"
wine "$host" run --scenario "$(winepath -w "$scenario" 2>/dev/null)" --out "$(winepath -w "$out" 2>/dev/null)" \
  "${capture[@]}" "$@"
rc=$?

if [ -s "$out/sound.wav" ] && command -v sox >/dev/null; then
  sox -M "$out/sound.wav" "$out/steps.wav" -n spectrogram -x 1600 -Y 900 -z 90 \
    -t "$(basename "$scenario"): left, right, steps" -c "clicks in the bottom panel: the steps of steps.txt" \
    -o "$out/sound.png" 2>/dev/null || true
fi
echo
echo "== left in $out:"
for f in trace.csv boxes.txt simconnect.txt steps.txt sound.wav sound.png; do
  [ -e "$out/$f" ] && echo "   $out/$f"
done
exit $rc
