#!/usr/bin/env bash
# The studio's figures: `panelhost studio` (32-bit) on the benches' aircraft
# of 100 sounds (tools/bench_aircraft.sh), its page opened in Chromium,
# headless, by tools/studio_bench.mjs: the time from a control's request to
# the first streamed sample that reflects it, 50 changes (a loop started and
# stopped in turn), median and worst, against the goal of 150 ms; and the
# page's first paint with the 100 sounds' strips, the slowest of three.
#   tools/studio_bench.sh BUILD
set -u
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$(dirname "$0")/bench_aircraft.sh" "$work/aircraft" 100
node "$top/tools/studio_bench.mjs" "$build/i686/bin/panelhost.exe" "$(winepath -w "$work/aircraft" 2>/dev/null)" ||
  { echo "studio bench: failed"; exit 1; }
