#!/usr/bin/env bash
# ./run preview (tools/preview.sh) compares a scenario's NAME.baseline with
# its render as panelhost test does, and says so: the demo flight's verdicts
# in preview are the suite's (its baseline counted), a baseline that no
# longer matches is unmet; options that name a baseline to write or compare
# are left to say it; a scenario without one says it is not compared.
#   preview_baseline_test.sh SOURCE BUILD
set -u
top=$1 build=$(cd "$2" && pwd)
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAILED: $*"; fail=1; }
cp -r "$top/examples/demo_aircraft" "$work/aircraft"
said="" rc=0
preview() {  # ARGS...: what preview said, its exit status in rc
  said=$(bash "$top/tools/preview.sh" "$build" "$work/aircraft/flight.scn" "$work/out" --no-device --host-clock "$@" 2>&1)
  rc=$?
  said=$(echo "$said" | tr -d '\r')
}
suite=$(wine "$build/i686/bin/panelhost.exe" test "$(winepath -w "$work/aircraft" 2>/dev/null)" -k flight \
        --out "$(winepath -w "$work/suite" 2>/dev/null)" 2>&1 | tr -d '\r' | sed -nE 's/^met +flight\.scn +([0-9]+) of ([0-9]+) met.*/\1 \2/p')
[ -n "$suite" ] || bad "the suite did not meet flight.scn"

preview
echo "$said" | grep -q '^== flight.scn: its sound compared with flight.baseline, as panelhost test does$' ||
  bad "preview does not say it compares flight.baseline:"$'\n'"$said"
met=$(echo "$said" | sed -nE 's/^expectations: ([0-9]+) met, 0 unmet$/\1/p')
[ "$rc" = 0 ] && [ "$met $met" = "$suite" ] || bad "preview met ${met:-?} (exit $rc), the suite '$suite':"$'\n'"$said"

sed -i 's/^lane Sound04 1\.000 playing/lane Sound04 1.500 playing/' "$work/aircraft/flight.baseline"
preview
[ "$rc" = 1 ] && echo "$said" | grep -q 'flight\.baseline:[0-9]*: the lane of Sound04 as its baseline: playing from 1\.500 s in the baseline' ||
  bad "a baseline that no longer matches is met in preview (exit $rc):"$'\n'"$said"

preview --write-baseline "$(winepath -w "$work/new.baseline" 2>/dev/null)"
[ "$rc" = 0 ] && [ -s "$work/new.baseline" ] && echo "$said" | grep -q '^== flight.scn$' ||
  bad "preview --write-baseline (exit $rc):"$'\n'"$said"

rm "$work/aircraft/flight.baseline"
preview
echo "$said" | grep -q '^== flight.scn: no flight.baseline beside it, so its sound is not compared$' &&
  echo "$said" | grep -qE "^expectations: $((met - 1)) met, 0 unmet$" || bad "preview without a baseline:"$'\n'"$said"
[ $fail = 0 ] && echo "./run preview compares flight.baseline as the suite does ($met met in both), and says so"
exit $fail
