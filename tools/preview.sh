#!/usr/bin/env bash
# Flies a scenario in panelhost, which renders what the module played on the
# scenario's own timeline:
#   tools/preview.sh BUILD SCENARIO OUT [panelhost run options...]
# It runs in build/i686/bin/panelhost.exe (KX4_ARCH=x86_64: the 64-bit one,
# for a 64-bit simulator's kx4_sound.gau); a module of the other width (a
# 64-bit Tarnwing.dll) flies in that width's panelhost, which panelhost finds
# itself, as a suite does. panelhost leaves OUT/sound.wav with
# OUT/steps.wav (a click at each step), OUT/sound.png (its spectrogram: left
# and right) and OUT/report.html, the page to look at, whose path is printed
# last. Where Wine has a sound device the run is heard too; where not,
# panelhost says so and the run goes on, rendered. A NAME.baseline beside
# the scenario is compared with the render, as panelhost test compares it
# (unless the options name a baseline to compare or write), and it says so.
# The exit status is panelhost's: 0 when every expectation was met.
set -uo pipefail
build=$(cd "$1" && pwd)
scenario=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
shift 3
. "$(dirname "$0")/wine_env.sh"
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/sound.wav "$out"/steps.wav "$out"/sound.png

arch=${KX4_ARCH:-i686}
host=$build/$arch/bin/panelhost.exe

# The baseline beside the scenario, compared as the suite compares it,
# unless the options name a baseline to compare or to write.
baseline=${scenario%.scn}.baseline
named=0
for arg in "$@"; do
  case $arg in --baseline | --baseline=* | --write-baseline | --write-baseline=*) named=1 ;; esac
done
compare=()
if [ $named = 1 ]; then
  echo "== $(basename "$scenario")"
elif [ -f "$baseline" ]; then
  compare=(--baseline "$(winepath -w "$baseline" 2>/dev/null)")
  echo "== $(basename "$scenario"): its sound compared with $(basename "$baseline"), as panelhost test does"
else
  echo "== $(basename "$scenario"): no $(basename "$baseline") beside it, so its sound is not compared"
fi
wine "$host" run --scenario "$(winepath -w "$scenario" 2>/dev/null)" --out "$(winepath -w "$out" 2>/dev/null)" \
  "${compare[@]}" "$@"
rc=$?

echo
echo "== left in $out:"
for f in trace.csv boxes.txt simconnect.txt steps.txt sound.wav sound.png run.json; do
  [ -e "$out/$f" ] && echo "   $out/$f"
done
[ -e "$out/report.html" ] && echo "== the run's page: $out/report.html"
exit $rc
