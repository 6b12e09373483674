#!/usr/bin/env bash
# One scenario, one result on every host: dist's 32-bit and 64-bit panelhost
# in a Wine prefix made new for the test (as a builder's machine without a
# simulator, where no SimConnect is installed), and ./run preview's
# (tools/preview.sh in the project's prefix), fly
# tests/support/scenarios/same_everywhere.scn and give the same trace of
# variables, the same render byte for byte and the same verdicts, every
# expectation met and SimConnected 1 in each.
#   same_everywhere_test.sh SOURCE BUILD
set -u
top=$1 build=$(cd "$2" && pwd)
work=$(mktemp -d)
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$top/tools/wine_env.sh"
scenario=$top/tests/support/scenarios/same_everywhere.scn
fail=0
bad() { echo "$1"; fail=1; }

bash "$top/tools/make_dist.sh" "$build" "$work/dist" >/dev/null 2>&1 || { echo "make_dist.sh failed"; exit 1; }
cp "$scenario" "$work/dist/example_aircraft/"
mkdir -p "$work/aircraft" && cp "$top/examples/demo_aircraft"/* "$scenario" "$work/aircraft/"

# A new prefix: nothing of the project installed in it.
export WINEPREFIX=$work/prefix
make_prefix
[ -z "$(ls "$WINEPREFIX/drive_c/windows/winsxs" 2>/dev/null | grep -i simconnect)" ] || bad "the new prefix holds a SimConnect assembly"

# Each host's report, exit status and folder.
fly() {
  local name=$1; shift
  mkdir -p "$work/$name"
  "$@" --out "$(winepath -w "$work/$name" 2>/dev/null)" --no-device >"$work/$name.log" 2>&1
  echo $? >"$work/$name.rc"
}
fly dist32 wine "$work/dist/panelhost/32-bit/panelhost.exe" run \
  --scenario "$(winepath -w "$work/dist/example_aircraft/same_everywhere.scn" 2>/dev/null)"
fly dist64 wine "$work/dist/panelhost/64-bit/panelhost.exe" run \
  --scenario "$(winepath -w "$work/dist/example_aircraft/same_everywhere.scn" 2>/dev/null)"
wineserver -w
export WINEPREFIX=$KX4_WINEPREFIX
mkdir -p "$work/preview"
bash "$top/tools/preview.sh" "$build" "$work/aircraft/same_everywhere.scn" "$work/preview" --no-device \
  >"$work/preview.log" 2>&1
echo $? >"$work/preview.rc"

# The verdicts: the summary and every unmet line, as printed.
verdicts() { tr -d '\r' <"$work/$1.log" | grep -E '^expectations: |unmet: ' | sed 's/^.*unmet: /unmet: /'; }
for host in dist32 dist64 preview; do
  [ "$(cat "$work/$host.rc")" = 0 ] || bad "$host: exit status $(cat "$work/$host.rc")"
  verdicts $host | grep -qE '^expectations: [0-9]+ met, 0 unmet$' || bad "$host: not every expectation was met"
  [ -s "$work/$host/sound.wav" ] && [ -s "$work/$host/trace.csv" ] || bad "$host: no sound.wav or trace.csv"
  column=$(head -1 "$work/$host/trace.csv" | tr -d '\r' | tr ',' '\n' | grep -nx SimConnected | cut -d: -f1)
  [ -n "$column" ] && [ "$(tail -n +2 "$work/$host/trace.csv" | tr -d '\r' | cut -d, -f"$column" | sort -u)" = 1 ] ||
    bad "$host: SimConnected is not 1 in every frame"
done
for host in dist64 preview; do
  [ "$(verdicts dist32)" = "$(verdicts $host)" ] || bad "dist32 and $host: other verdicts"
  cmp -s "$work/dist32/trace.csv" "$work/$host/trace.csv" || bad "dist32 and $host: other variables"
  cmp -s "$work/dist32/sound.wav" "$work/$host/sound.wav" || bad "dist32 and $host: another render"
done
if [ $fail != 0 ]; then
  for host in dist32 dist64 preview; do echo "== $host"; cat "$work/$host.log"; done
  exit 1
fi
echo "same_everywhere.scn: $(verdicts dist32 | head -1) in dist's 32-bit and 64-bit panelhost in a new prefix" \
  "and in ./run preview; the same variables and the same render; SimConnected 1 in each"
