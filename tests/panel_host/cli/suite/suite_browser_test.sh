#!/usr/bin/env bash
# The index.html of a suite (aircraft/ here, flown by panelhost test) in a
# real browser: browser/suite_index_test.mjs in the report's browser folder
# checks its rows, their colours and links to each run's page, and the
# sounds not covered (the gear and the click, which no scenario plays); then
# the same of a fleet whose names and texts are in other scripts. Its screenshot is left in the build folder (suite_index.png).
#   suite_browser_test.sh SOURCE BIN
# Skipped (77) without Chromium, Node.js or browser/node_modules (./run test
# installs them).
set -u
top=$1 bin=$2
. "$top/tools/wine_env.sh"
no_audio_driver
browser=$top/tests/panel_host/cli/report/browser
command -v node >/dev/null || { echo "skipped: no Node.js"; exit 77; }
command -v chromium >/dev/null || [ -n "${KX4_CHROMIUM:-}" ] || { echo "skipped: no chromium"; exit 77; }
[ -d "$browser/node_modules/playwright-core" ] || { echo "skipped: npm ci in $browser first"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cp -r "$top/tests/panel_host/cli/suite/aircraft" "$work/aircraft"
cp "$top/examples/demo_aircraft/"*.wav "$work/aircraft/"
(cd "$work" && wine "$bin/panelhost.exe" test aircraft --out out >/dev/null 2>&1)
[ -s "$work/out/index.html" ] || { echo "panelhost test left no index.html"; exit 1; }
node "$browser/suite_index_test.mjs" "$work/out/index.html" --met starter.scn --met sub/engine_loop.scn \
  --unmet wrong_level.scn --unread unreadable.scn --uncovered Sound01 --uncovered Sound02 \
  --screenshot "$bin/../suite_index.png" || fail=1
# Names in other scripts (a folder outside the ANSI code page, one inside it
# with spaces, an out folder of both) and a scenario whose texts hold other
# scripts and control characters: each row shows its name, links its page,
# lists the unmet text (its controls shown as \xHH) and its page shows the
# texts as written.
for folder in "самолёт" "ütf8 dir é"; do
  mkdir -p "$work/fleet/$folder"
  cp "$top/tests/panel_host/cli/suite/aircraft/"{starter.scn,sound.ini} "$top/examples/demo_aircraft/"*.wav "$work/fleet/$folder/"
done
box=$'Fenêtre 日本 \e[0m\x01'
printf '%s\n' 'module kx4_sound.gau' 'ini sound.ini' 'rate 18' 'at 0.2s set démarreur_ñ 1' \
  $'at 0.3s set esc\e[31mred\a 1' "at 0.5s expect box \"$box\"" > "$work/fleet/ütf8 dir é/names é 日本.scn"
(cd "$work" && wine "$bin/panelhost.exe" test fleet --out "out names/日本" >/dev/null 2>&1)
[ -s "$work/out names/日本/index.html" ] || { echo "panelhost test left no index.html for the names"; exit 1; }
names="ütf8 dir é/names é 日本.scn"
uncovered=()  # the engine, gear and click of each folder's INI
for key in Sound00 Sound01 Sound02; do uncovered+=(--uncovered $key --uncovered $key); done
node "$browser/suite_index_test.mjs" "$work/out names/日本/index.html" --met "самолёт/starter.scn" \
  --met "ütf8 dir é/starter.scn" --unmet "$names" "${uncovered[@]}" \
  --lists "$names" 'expect box "Fenêtre 日本 \x1B[0m\x01"' --shows "$names" "expect box \"$box\"" \
  --shows "$names" "set démarreur_ñ" --shows "$names" $'set esc\e[31mred\a' || fail=1
exit $fail
