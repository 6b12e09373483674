#!/usr/bin/env bash
# panelhost test in the build's panelhost of one width, its runs kept in OUT,
# from the folder the caller stands in (./run test-aircraft, the demo):
#   tools/fly_suite.sh BUILD ARCH OUT [panelhost test arguments...]
# KX4_JOBS, the jobs of a run on a shared machine, is the suite's -j too
# (at most 64, the runs one panelhost can wait for); a -j among the
# arguments comes after it and wins. The exit status is panelhost's.
set -uo pipefail
build=$(cd "$1" && pwd)
arch=$2 out=$3
shift 3
. "$(dirname "$0")/wine_env.sh"
jobs=()
if [ -n "${KX4_JOBS:-}" ]; then jobs=(-j "$((KX4_JOBS < 64 ? KX4_JOBS : 64))"); fi
mkdir -p "$out"
wine "$build/$arch/bin/panelhost.exe" test --out "$(winepath -w "$out" 2>/dev/null)" "${jobs[@]}" "$@"
