#!/usr/bin/env bash
# The index.html of a suite (aircraft/ here, flown by panelhost test) in a
# real browser: browser/suite_index_test.mjs in the report's browser folder
# checks its rows, their colours and links to each run's page, and the
# sounds not covered (the gear and the click, which no scenario plays). Its screenshot is left in the build folder (suite_index.png).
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
cp -r "$top/tests/panel_host/cli/suite/aircraft" "$work/aircraft"
cp "$top/examples/demo_aircraft/"*.wav "$work/aircraft/"
(cd "$work" && wine "$bin/panelhost.exe" test aircraft --out out >/dev/null 2>&1)
[ -s "$work/out/index.html" ] || { echo "panelhost test left no index.html"; exit 1; }
node "$browser/suite_index_test.mjs" "$work/out/index.html" --met starter.scn --met sub/engine_loop.scn \
  --unmet wrong_level.scn --unread unreadable.scn --uncovered Sound01 --uncovered Sound02 \
  --screenshot "$bin/../suite_index.png"
