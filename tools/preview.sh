#!/usr/bin/env bash
# Flies a scenario in panelhost, which renders what the module played on the
# scenario's own timeline:
#   tools/preview.sh BUILD SCENARIO OUT [panelhost run options...]
# The module the scenario names picks the host: a module built for 32-bit
# simulators runs in build/i686/bin/panelhost.exe, a 64-bit one in
# build/x86_64/bin/panelhost.exe; KX4_ARCH=i686 or x86_64 chooses when both
# builds hold the module (kx4_sound.gau). panelhost leaves OUT/sound.wav with
# OUT/steps.wav (a click at each step), OUT/sound.png (its spectrogram: left
# and right) and OUT/report.html, the page to look at, whose path is printed
# last. Where Wine has a sound device the run is heard too; where not,
# panelhost says so and the run goes on, rendered.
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

echo "== $(basename "$scenario") in $arch panelhost"
wine "$host" run --scenario "$(winepath -w "$scenario" 2>/dev/null)" --out "$(winepath -w "$out" 2>/dev/null)" "$@"
rc=$?

echo
echo "== left in $out:"
for f in trace.csv boxes.txt simconnect.txt steps.txt sound.wav sound.png run.json; do
  [ -e "$out/$f" ] && echo "   $out/$f"
done
[ -e "$out/report.html" ] && echo "== the run's page: $out/report.html"
exit $rc
