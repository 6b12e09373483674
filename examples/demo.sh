#!/usr/bin/env bash
# The demo: the demo aircraft's suite of scenarios (panelhost test), flown
# first in the 32-bit panelhost (a 32-bit simulator, version 10.0.61259.0),
# then in the 64-bit panelhost as a 64-bit simulator (version 5.3.17.28160).
# flight.scn flies kx4_sound.gau with sound.ini, its sound rendered on the
# scenario's timeline and compared with flight.baseline; systems.scn flies
# Tarnwing.dll (64-bit, so in the 64-bit panelhost both times). Each run
# leaves its trace, boxes, SimConnect calls, the sound as a WAV file and a
# picture, and report.html, the page of the run, under build/demo/32-bit/ and
# build/demo/64-bit/, with the suite's index.html; the pages' paths come last.
#   demo.sh BUILD
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/wine_env.sh"
rc=0
suite() {  # ARCH OUT [panelhost test options]: KX4_JOBS runs at once, where it is set
  echo "== the demo aircraft's suite in the $([ "$1" = i686 ] && echo 32-bit || echo 64-bit) panelhost"
  bash "$here/../tools/fly_suite.sh" "$build" "$1" "$2" "$(winepath -w "$here/demo_aircraft" 2>/dev/null)" "${@:3}" || rc=1
  echo
}
suite i686 "$build/demo/32-bit"
[ -f "$build/x86_64/bin/kx4_sound.gau" ] && suite x86_64 "$build/demo/64-bit" --host 5.3.17.28160
echo "== the demo's results"
for width in 32-bit 64-bit; do
  run=$build/demo/$width/flight
  [ -d "$run" ] || continue
  echo "   $width flight: trace $run/trace.csv"
  echo "   $width flight: sound $run/sound.wav"
  echo "   $width flight: picture $run/sound.png (its spectrogram: left, right)"
done
echo "   systems: trace $build/demo/32-bit/systems/trace.csv"
[ $rc = 0 ] && echo "   every expectation was met" || echo "   some expectations were not met (above)"
echo "== the pages to look at:"
for width in 32-bit 64-bit; do
  for page in index flight/report systems/report; do
    [ -f "$build/demo/$width/$page.html" ] && echo "   $build/demo/$width/$page.html"
  done
done
exit $rc
