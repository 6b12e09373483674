#!/usr/bin/env bash
# `panelhost studio` on a copy of the demo aircraft, driven from its page in a
# real browser (Chromium, headless) by browser/studio_test.mjs beside this
# script; the page's screenshot is left in the build folder (studio.png).
#   studio_browser_test.sh SOURCE BIN
# Skipped (77) without Chromium, Node.js or the report's browser/node_modules
# (./run test installs them).
set -u
top=$1 bin=$2
export WINEPREFIX=${KX4_WINEPREFIX:-$top/build/wineprefix}
export WINEDEBUG=-all
here=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null || { echo "skipped: no Node.js"; exit 77; }
command -v chromium >/dev/null || [ -n "${KX4_CHROMIUM:-}" ] || { echo "skipped: no chromium"; exit 77; }
[ -d "$top/tests/panel_host/cli/report/browser/node_modules/playwright-core" ] ||
  { echo "skipped: npm ci in tests/panel_host/cli/report/browser first"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo_aircraft" "$work/aircraft"
rm -rf "$work/aircraft/studio"
mkdir -p "$work/out"
node "$here/studio_test.mjs" "$bin/panelhost.exe" "$work/aircraft" "$work/out" --screenshot "$bin/../studio.png"
