#!/usr/bin/env bash
# KX4_JOBS, the jobs of a run on a shared machine, reaches the suite's -j in
# ./run demo (examples/demo.sh, both widths) and ./run test-aircraft
# (tools/fly_suite.sh): that many runs at once, at most 64; a -j of the
# builder's own wins; without KX4_JOBS the suite takes panelhost's own default.
#   suite_jobs_test.sh SOURCE BUILD
set -u
top=$1 build=$(cd "$2" && pwd)
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAILED: $*"; fail=1; }
[ -f "$build/i686/bin/panelhost.exe" ] && [ -f "$build/x86_64/bin/panelhost.exe" ] ||
  { echo "FAILED: both widths must be built ($build/i686, $build/x86_64)"; exit 1; }
# The demo writes into BUILD/demo: a build of links to the real one keeps it apart.
mkdir -p "$work/build" && ln -s "$build/i686" "$work/build/i686" && ln -s "$build/x86_64" "$work/build/x86_64"
at_once() { tr -d '\r' | sed -nE 's/^panelhost test: .*, ([0-9]+) at once; .*/\1/p' | tr '\n' ' '; }

said=$(KX4_JOBS=2 bash "$top/examples/demo.sh" "$work/build" 2>&1)
[ "$(echo "$said" | at_once)" = "2 2 " ] || bad "KX4_JOBS=2 ./run demo:"$'\n'"$said"
aircraft=$(winepath -w "$top/examples/demo_aircraft" 2>/dev/null)
fly() { bash "$top/tools/fly_suite.sh" "$work/build" i686 "$work/test" "$aircraft" -k systems "$@" 2>&1; }
[ "$(KX4_JOBS=3 fly | at_once)" = "3 " ] || bad "KX4_JOBS=3 ./run test-aircraft:"$'\n'"$(KX4_JOBS=3 fly)"
[ "$(KX4_JOBS=3 fly -j 1 | at_once)" = "1 " ] || bad "KX4_JOBS=3 ./run test-aircraft FOLDER -j 1 is not 1 at once"
[ "$(KX4_JOBS=100 fly | at_once)" = "64 " ] || bad "KX4_JOBS=100 ./run test-aircraft is not 64 at once"
own=$(wine "$build/i686/bin/panelhost.exe" test "$aircraft" -k systems --out "$(winepath -w "$work/own" 2>/dev/null)" | at_once)
[ "$(unset KX4_JOBS; fly | at_once)" = "$own" ] ||
  bad "without KX4_JOBS, ./run test-aircraft is not panelhost's own $own at once"
[ -s "$work/test/systems/report.html" ] || bad "./run test-aircraft's runs are not in its out folder"
[ $fail = 0 ] && echo "KX4_JOBS reaches the suite's -j in ./run demo and ./run test-aircraft (at most 64; -j wins)"
exit $fail
