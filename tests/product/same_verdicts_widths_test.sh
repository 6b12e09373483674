#!/usr/bin/env bash
# The same render gives the same verdicts in both widths: the 32-bit and the
# 64-bit panelhost fly widths/unmet_levels.scn (level expectations that
# cannot be met, over an engine loop whose windows repeat their levels) to
# the same sound.wav, byte for byte, and run.json's expectations (each
# one's text, what was found and where it first failed) are the same.
#   same_verdicts_widths_test.sh SOURCE BUILD
set -u
top=$1 build=$(cd "$2" && pwd)
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/tests/product/widths/unmet_levels.scn" "$top/examples/demo_aircraft/sound.ini" "$top/examples/demo_aircraft/"*.wav "$work/"
fail=0
for arch in i686 x86_64; do
  [ -x "$build/$arch/bin/panelhost.exe" ] || { echo "FAILED: no $arch build"; exit 1; }
  wine "$build/$arch/bin/panelhost.exe" run --scenario "$(winepath -w "$work/unmet_levels.scn" 2>/dev/null)" \
    --out "$(winepath -w "$work/$arch" 2>/dev/null)" --no-device --host-clock --quiet >"$work/$arch.log" 2>&1
  rc=$?
  [ $rc = 1 ] || { echo "FAILED: $arch: exit $rc, not 1 (unmet)"; cat "$work/$arch.log"; fail=1; }
done
cmp -s "$work/i686/sound.wav" "$work/x86_64/sound.wav" || { echo "FAILED: the two widths rendered different sound"; fail=1; }
# Each expectation a line: its text, met, found and failedAt, as run.json holds them.
verdicts() {
  node -e 'const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    for (const e of r.expectations) console.log([e.line, e.text, e.met, e.found, e.failedAt].join(" | "));' "$1"
}
v32=$(verdicts "$work/i686/run.json") v64=$(verdicts "$work/x86_64/run.json")
[ "$(echo "$v32" | grep -c ' | false | ')" = 5 ] || { echo "FAILED: not 5 unmet expectations:"; echo "$v32"; fail=1; }
[ "$v32" = "$v64" ] || { echo "FAILED: the widths' verdicts differ:"; diff <(echo "$v32") <(echo "$v64"); fail=1; }
exit $fail
