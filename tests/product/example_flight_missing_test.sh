#!/usr/bin/env bash
# The example flight's test fails, naming what is missing, when a width's
# panelhost or module is not built: here neither width is.
#   example_flight_missing_test.sh SOURCE EMPTY_BUILD
set -u
top=$1 build=$2
out=$(bash "$top/tests/product/example_flight_test.sh" "$top" "$build" 2>&1)
rc=$?
fail=0
[ $rc != 0 ] || { echo "exit status 0 with neither width built"; fail=1; }
for arch in i686 x86_64; do
  echo "$out" | grep -q "^$arch: .*/panelhost.exe is missing" || { echo "$arch's missing panelhost not named"; fail=1; }
done
echo "$out" | grep -q "same sound from both widths" && { echo "it claimed the same sound from both widths"; fail=1; }
[ $fail = 0 ] || echo "$out"
[ $fail = 0 ] && echo "the example flight's test fails when no width is built"
exit $fail
