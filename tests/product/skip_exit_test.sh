#!/usr/bin/env bash
# A test program that skipped a test ends with the skipped code, which ctest
# counts as skipped, never as passed; one that ran everything ends with 0.
#   skip_exit_test.sh WINE_RUN PROGRAM SKIPPED_CODE
set -u
run=$1 program=$2 skipped=$3
fail=0
"$run" "$program" >/dev/null 2>&1
rc=$?
[ $rc = "$skipped" ] || { echo "with a skipped test: exit status $rc, not $skipped"; fail=1; }
"$run" "$program" --gtest_filter=SkipExitProgram.Passes >/dev/null 2>&1
rc=$?
[ $rc = 0 ] || { echo "with every test passed: exit status $rc, not 0"; fail=1; }
[ $fail = 0 ] && echo "a skip ends the program with $skipped, a whole pass with 0"
exit $fail
