#!/usr/bin/env bash
# Runs that do not end by themselves, with dist's panelhost in a brand-new
# Wine prefix (nothing in its temporary folder or Wine's settings but what
# panelhost makes), both widths: the suite/ended_runs_test.sh cases (a
# spinning and a crashing module beside a good scenario, kills of test and
# run, an interrupted suite).
#   dist_ended_runs_test.sh SOURCE BUILD
set -u
top=$1 build=$(cd "$2" && pwd)
work=$(mktemp -d)
dist=$work/dist
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
bash "$top/tools/make_dist.sh" "$build" "$dist" >/dev/null 2>&1 || { echo "make_dist.sh failed"; exit 1; }
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w
fail=0
for pair in "32-bit i686" "64-bit x86_64"; do
  set -- $pair
  [ -d "$build/$2/bin/misbehaving" ] || { echo "FAILED: no $2 build of the misbehaving modules"; fail=1; continue; }
  KX4_NEW_PREFIX=$WINEPREFIX bash "$top/tests/panel_host/cli/suite/ended_runs_test.sh" "$top" "$dist/panelhost/$1" \
    "$build/$2/bin/misbehaving" | sed "s/^/$1: /"
  [ "${PIPESTATUS[0]}" = 0 ] || fail=1
done
exit $fail
