#!/usr/bin/env bash
# A run's report.html in a real browser (Chromium, headless): the demo flight's
# page, and the page of the same flight made to fail at line 34 (a span of
# sound judged as silence) with a sixth sound whose file is missing, a
# seventh that shares the horn's file, and a write to a variable the module
# never uses (a warning), rendered at 44100 Hz.
# browser/report_test.mjs beside this script checks each, and its run.json
# against panel_host/cli/report/run.schema.json; the failing one's
# screenshot is left in the build folder (report.png).
#   report_browser_test.sh SOURCE BIN
# Skipped (77) without Chromium, Node.js or browser/node_modules (./run test
# installs them).
set -u
top=$1 bin=$2
. "$top/tools/wine_env.sh"
browser=$(cd "$(dirname "$0")" && pwd)/browser
command -v node >/dev/null || { echo "skipped: no Node.js"; exit 77; }
command -v chromium >/dev/null || [ -n "${KX4_CHROMIUM:-}" ] || { echo "skipped: no chromium"; exit 77; }
[ -d "$browser/node_modules/playwright-core" ] && [ -d "$browser/node_modules/ajv" ] ||
  { echo "skipped: npm ci in $browser first"; exit 77; }
schema=$top/panel_host/cli/report/run.schema.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo_aircraft" "$work/aircraft"
sed -i '34s/expect sound from 2.6s to 4.6s/expect silence from 2.6s to 4.6s/' "$work/aircraft/flight.scn"
grep -q 'expect silence from 2.6s to 4.6s' "$work/aircraft/flight.scn" || { echo "line 34 is not the span it was"; exit 1; }
# A sixth sound whose file is missing: its lane shows it failed once the panel
# plays it. A seventh that names the warning horn's file, which the panel
# never commands: its lane is the shared buffer, looping for the horn.
sed -i -e 's/^MaxSounds=5/MaxSounds=7/' -e 's/^\[Sounds\]/[Sounds]\nSound05=missing.wav\nSound06=warning.wav/' \
  -e 's/^\[LVars\]/[LVars]\nLvar05=demo_missing\nLvar06=demo_horn/' "$work/aircraft/sound.ini"
# And a write to a variable the module never uses: a warning of its line.
typo=$(( $(wc -l < "$work/aircraft/flight.scn") + 2 ))
printf "at 15s set demo_missing 2\nset demo_misisng 2\nwait 0.5s\n" >> "$work/aircraft/flight.scn"
fly() {  # SCENARIO OUT [OPTION...]
  mkdir -p "$2"
  wine "$bin/panelhost.exe" run --scenario "$(winepath -w "$1" 2>/dev/null)" --host-clock --no-device --quiet \
    --out "$(winepath -w "$2" 2>/dev/null)" "${@:3}" >/dev/null 2>&1
}
fly "$top/examples/demo_aircraft/flight.scn" "$work/met" || { echo "the demo flight failed"; exit 1; }
fly "$work/aircraft/flight.scn" "$work/unmet" --render-rate 44100 && { echo "the flight made to fail passed"; exit 1; }
fail=0
# The starter's one-shot (Sound04), the mute the panel writes to KVZGlobals,
# which the module resets in the same frame, and the engine's rate at 3.5 s.
demo=(--one-shot 4 --written KVZGlobals:8:2 --reading demo_engine_rate:3.5:16000)
node "$browser/report_test.mjs" "$work/met/report.html" 5 --schema "$schema" --span 35 "${demo[@]}" || fail=1
node "$browser/report_test.mjs" "$work/unmet/report.html" 7 --schema "$schema" --unmet 34 --failed 5 --span 35 \
  --warning "$typo" --rate 44100 "${demo[@]}" --shared 6:Sound03 \
  --screenshot "$bin/../report.png" || fail=1
exit $fail
