#!/usr/bin/env bash
# Runs that do not end by themselves, with dist's panelhost, both widths,
# each in a brand-new Wine prefix: the suite/ended_runs_test.sh cases (a
# spinning and a crashing module beside a good scenario, kills of test and
# run, an interrupted suite).
#   dist_ended_runs_test.sh SOURCE BUILD
set -u
top=$1 build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$top/tools/make_dist.sh" "$build" "$work/dist" >/dev/null 2>&1 || { echo "make_dist.sh failed"; exit 1; }
fail=0
for pair in "32-bit i686" "64-bit x86_64"; do
  set -- $pair
  [ -d "$build/$2/bin/misbehaving" ] || { echo "FAILED: no $2 build of the misbehaving modules"; fail=1; continue; }
  bash "$top/tests/panel_host/cli/suite/ended_runs_test.sh" "$top" "$work/dist/panelhost/$1" "$build/$2/bin/misbehaving" |
    sed "s/^/$1: /"
  [ "${PIPESTATUS[0]}" = 0 ] || fail=1
done
exit $fail
