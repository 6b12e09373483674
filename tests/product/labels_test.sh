#!/usr/bin/env bash
# Every test of this build carries a label, each of a kind the test run knows
# (tests/CMakeLists.txt), so that `ctest -L KIND` runs every test of its
# kind and the test run's `-LE 'soak|bench|goals'` leaves out exactly those.
#   labels_test.sh CTEST BUILD_DIR
set -u
ctest=$1 build=$2
kinds=' unit shell browser soak bench goals wine '
# ctest rewrites the log of the folder it lists: it lists a copy of the
# build's test files, not the build the run is writing its log in.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && find . -name CTestTestfile.cmake -exec cp --parents {} "$work" \;)
build=$work
fail=0
unlabelled=$("$ctest" --test-dir "$build" -N -LE . | grep -E '^ *Test +#')
if [ -n "$unlabelled" ]; then
  echo "tests without a label (a folder of bare add_test calls needs kx4_label_folder()):"
  echo "$unlabelled"
  fail=1
fi
labels=$("$ctest" --test-dir "$build" --print-labels | sed -n 's/^  //p')
[ -n "$labels" ] || { echo "no labels at all"; fail=1; }
for label in $labels; do
  case $kinds in *" $label "*) ;; *) echo "a label of no kind the run knows: $label"; fail=1 ;; esac
done
[ $fail = 0 ] && echo "every test is labelled, by the kinds:$kinds"
exit $fail
