#!/usr/bin/env bash
# The demo: the demo aircraft's scenarios with their expectations.
# flight.scn flies kx4_sound.gau with sound.ini, its sound rendered on the
# scenario's timeline: the 32-bit build in the 32-bit panelhost (a 32-bit simulator,
# version 10.0.61259.0), then the 64-bit build in the 64-bit panelhost as a
# 64-bit simulator (version 5.3.17.28160). systems.scn flies Tarnwing.dll
# (64-bit). Each leaves its trace, boxes and SimConnect calls, the sound as a
# WAV file and a picture, and report.html, the page of the run, under
# build/demo/; the pages' paths come last.
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
preview=$here/../tools/preview.sh
rc=0
bash "$preview" "$build" "$here/demo_aircraft/flight.scn" "$build/demo/flight" || rc=1
echo
if [ -f "$build/x86_64/bin/kx4_sound.gau" ]; then
  KX4_ARCH=x86_64 bash "$preview" "$build" "$here/demo_aircraft/flight.scn" "$build/demo/flight_x86_64" \
    --host 5.3.17.28160 || rc=1
  echo
fi
bash "$preview" "$build" "$here/demo_aircraft/systems.scn" "$build/demo/systems" || rc=1
echo
echo "== the demo's results"
for run in flight flight_x86_64; do
  [ -d "$build/demo/$run" ] || continue
  echo "   $run: trace $build/demo/$run/trace.csv"
  echo "   $run: sound $build/demo/$run/sound.wav"
  echo "   $run: picture $build/demo/$run/sound.png (its spectrogram: left, right)"
done
echo "   systems: trace $build/demo/systems/trace.csv"
[ $rc = 0 ] && echo "   every expectation was met" || echo "   some expectations were not met (above)"
echo "== the pages to look at:"
for run in flight flight_x86_64 systems; do
  [ -f "$build/demo/$run/report.html" ] && echo "   $build/demo/$run/report.html"
done
exit $rc
