#!/usr/bin/env bash
# The warnings of a run on the terminal, as a builder meets them: panelhost
# run says each once on its error stream, with the scenario's file and line,
# in the order of the lines, counts them at the end of its report and exits 0
# all the same; --strict makes the same run exit 1, said as failed by its
# warnings with every expectation met; --quiet says nothing. The scenario is the demo
# aircraft's with a SimConnect step before the module opened SimConnect, a
# misspelt variable written twice and a key no handler takes, twice.
#   warnings_terminal_test.sh PANELHOST SOURCE
set -u
host=$1 top=$2
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo_aircraft" "$work/aircraft"
cat > "$work/aircraft/warn.scn" <<'SCENARIO'
module kx4_sound.gau
ini sound.ini
rate 20
clock host
sysevent View 1
at 0.1s set demo_enginee 1
at 0.2s set demo_enginee 2
key 0x12345
at 0.3s key 0x12345
at 0.5s expect demo_engine == 0
SCENARIO
scenario=$(winepath -w "$work/aircraft/warn.scn" 2>/dev/null)
# No warm-up: the module opens SimConnect at its first update, after frame 0's steps.
fly() {
  wine "$host" run --scenario "$scenario" --no-device --warmup-ms 0 "$@" 2>"$work/stderr.raw" >"$work/stdout.raw"
  local rc=$?
  tr -d '\r' < "$work/stderr.raw" > "$work/stderr"
  tr -d '\r' < "$work/stdout.raw" > "$work/stdout"
  return $rc
}
fail=0
bad() { echo "$1"; fail=1; }
fly; rc=$?
[ $rc = 0 ] || bad "warnings changed the exit status to $rc"
for line in "warn.scn:5: warning: sysevent View 1: no SimConnect client hears it" \
            "warn.scn:6: warning: set demo_enginee: the module never registered, checked or read demo_enginee" \
            "warn.scn:8: warning: key 0x12345: no handler took it"; do
  count=$(grep -cF "$line" "$work/stderr")
  [ "$count" = 1 ] || bad "said $count times, not once: $line"
done
[ "$(grep -c ': warning: ' "$work/stderr")" = 3 ] || bad "not three warnings: $(cat "$work/stderr")"
grep -q "the INI's closest variable is demo_engine (also line 7)$" "$work/stderr" ||
  bad "the closest INI variable is not named, or the warning's second line not counted"
# In the order of the file's lines, though the set's is found after the run and the key's during it.
lines=$(grep -o 'warn\.scn:[0-9]*: warning' "$work/stderr" | cut -d: -f2 | tr '\n' ' ')
[ "$lines" = "5 6 8 " ] || bad "the warnings are not in the order of their lines: $lines"
grep -q '^warnings: 3 ' "$work/stdout" || bad "the report does not count the warnings"
grep -q '^expectations: 1 met, 0 unmet' "$work/stdout" || bad "the expectation was not met"
fly --strict; rc=$?
[ $rc = 1 ] || bad "--strict: exit $rc, not 1"
# Every expectation met, failed by the warnings alone: said as such.
grep -q '^expectations: met 1 of 1, failed by 3 warnings (--strict)$' "$work/stdout" ||
  bad "--strict: the report does not say the warnings failed the run: $(grep '^expectations' "$work/stdout")"
fly --quiet; rc=$?
[ $rc = 0 ] || bad "--quiet: exit $rc"
[ -s "$work/stderr" ] && bad "--quiet said: $(cat "$work/stderr")"
[ $fail = 0 ] && echo "each warning said once with its line; exit 0, with --strict 1"
exit $fail
