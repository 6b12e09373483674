#!/usr/bin/env bash
# What a suite writes, and only there: its out folder is its own (new, empty,
# or marked by an earlier suite: `--out .`, the aircraft's folder and a
# folder of the builder's files are refused, their files unchanged); one
# suite at a time (a second refused while the first runs, the first's files
# whole; two started at once, one refused or both whole; a lock whose suite
# is gone taken over); each run's output.txt holds its report, met or unmet;
# -k twice picks either; --require-coverage fails JUnit too; a baseline that
# cannot be written is named (exit 2); a baseline whose numbers are not
# finite or out of their range is refused at its line.
#   suite_files_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/tests/panel_host/cli/suite/aircraft" "$work/aircraft"
cp "$top/examples/demo_aircraft/"*.wav "$work/aircraft/"
rm "$work/aircraft/unreadable.scn"
# The one sound no scenario there plays, played, so that every sound can be covered.
printf 'module kx4_sound.gau\nini sound.ini\nclock host\nat 3 set suite_click 1\nat 10 expect suite_click == 0\n' > "$work/aircraft/click.scn"
cd "$work"
fail=0
said=""
suite() {  # ARGS...: what the suite said, then "exit N"
  said=$(wine "$host" test "$@" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
expect() {  # WHAT PATTERN
  echo "$said" | grep -Eq -- "$2" && return 0
  echo "FAILED: $1: no line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
valid_runs() {  # FOLDER: every run.json under it is JSON, every sound.wav a whole WAV
  python3 - "$1" <<'EOF'
import json, os, sys, wave
bad = []
for root, _, files in os.walk(sys.argv[1]):
    for name in files:
        path = os.path.join(root, name)
        try:
            if name == "run.json":
                json.load(open(path))
            elif name == "sound.wav":
                with wave.open(path) as w:
                    w.readframes(w.getnframes())
        except Exception as e:
            bad.append("%s: %s" % (path, e))
if bad:
    print("\n".join(bad))
sys.exit(1 if bad else 0)
EOF
}

# [SECTION] Out folders not the suite's: refused, exit 2, nothing changed.
mkdir -p aircraft/engine mine
cp aircraft/starter.wav aircraft/engine/sound.wav
echo '<html>the builder'"'"'s own page</html>' > aircraft/index.html
echo "notes" > mine/notes.txt
echo "a file" > plain-file
before=$(sums aircraft; sums mine)
said=$(cd aircraft && wine "$host" test --out . 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "--out .: exit 2" '^exit 2$'
expect "--out .: why" "^panelhost test: the out folder \. is refused: it holds files that are not a suite's \(.*\) and no \.panelhost-test"
for out in aircraft mine plain-file; do
  suite aircraft --out $out
  expect "--out $out: exit 2" '^exit 2$'
  expect "--out $out: refused" "^panelhost test: the out folder $out is refused: "
done
expect "--out a file: why" 'refused: it is a file$'
# The default out folder, panelhost-test beside the folder, by the same rule.
mkdir -p panelhost-test && echo "mine" > panelhost-test/keep.txt
suite aircraft
expect "a panelhost-test of the builder's: refused" "panelhost-test is refused: it holds files that are not a suite's \(keep\.txt\)"
[ "$before" = "$(sums aircraft; sums mine)" ] || { echo "FAILED: a refused suite changed the builder's files"; fail=1; }
[ "$(cat panelhost-test/keep.txt)" = mine ] || { echo "FAILED: a refused suite changed panelhost-test"; fail=1; }
rm -r aircraft/engine aircraft/index.html panelhost-test

# An empty folder is taken and marked; a marked one, and one an earlier
# suite's index.html stands in, taken again.
mkdir empty
suite aircraft --out empty -k starter
expect "an empty folder: taken" '^exit 0$'
[ -f empty/.panelhost-test ] || { echo "FAILED: the suite left no mark in its out folder"; fail=1; }
[ -e empty/.panelhost-test.lock ] && { echo "FAILED: the suite left its lock"; fail=1; }
suite aircraft --out empty -k starter
expect "a marked folder: taken again" '^exit 0$'
rm empty/.panelhost-test
suite aircraft --out empty -k starter
expect "an earlier suite's folder (its index.html): taken" '^exit 0$'

# [SECTION] One suite at a time.
mkdir many
cp aircraft/sound.ini aircraft/*.wav many/
for i in $(seq -w 1 12); do cp aircraft/starter.scn many/s$i.scn; done
# A lock whose suite is gone (no such process) is taken over, and removed at the end.
mkdir held && printf 'panelhost test, process 4000000000, started 1\r\n' > held/.panelhost-test.lock
touch held/.panelhost-test
suite many --out held -k s01
expect "a lock whose suite is gone: taken over" '^exit 0$'
[ -e held/.panelhost-test.lock ] && { echo "FAILED: a lock taken over was left"; fail=1; }
# A second suite while the first flies its twelve runs one by one: refused, the first's files whole.
(wine "$host" test many --out one -j 1 >first.txt 2>&1; echo "exit $?" >>first.txt) &
first=$!
for _ in $(seq 300); do [ -e one/.panelhost-test.lock ] && break; sleep 0.1; done
suite many --out one -j 1
wait $first
expect "a second suite at once: refused" "^panelhost test: the out folder one is refused: another suite \(process [0-9]+\) is writing into it now"
expect "a second suite at once: exit 2" '^exit 2$'
grep -q '^12 scenarios: 12 met' first.txt && grep -q '^exit 0$' first.txt ||
  { echo "FAILED: the first suite did not fly whole:"; cat first.txt; fail=1; }
valid_runs one || { echo "FAILED: the first suite's files are not whole"; fail=1; }
# Two started at once, three times: one refused, or both flown (one after the other), the files whole.
for round in 1 2 3; do
  rm -rf both
  (wine "$host" test many --out both >a.txt 2>&1; echo "exit $?" >>a.txt) &
  (wine "$host" test many --out both >b.txt 2>&1; echo "exit $?" >>b.txt) &
  wait
  codes="$(tail -1 a.txt) $(tail -1 b.txt)"
  # Refused by the lock's process id, or (when the two meet at the lock itself) by the lock held open.
  refused=$(cat a.txt b.txt | grep -cE 'another suite (\(process [0-9]+\) is writing into it|holds its lock .*) now')
  case "$codes/$refused" in
    "exit 0 exit 0/0" | "exit 0 exit 2/1" | "exit 2 exit 0/1") ;;
    *) echo "FAILED: two suites at once, round $round: $codes, $refused refused:"; cat a.txt b.txt; fail=1 ;;
  esac
  valid_runs both || { echo "FAILED: two suites at once, round $round: files not whole"; fail=1; }
done

# [SECTION] output.txt: what each run printed, met or unmet; -k twice picks either.
suite aircraft --out outk -k starter -k wrong
expect "-k twice: both picked" '^2 scenarios: 1 met, 1 unmet'
for run in starter wrong_level; do
  grep -q '^expectations: [0-9]* met, [0-9]* unmet' outk/$run/output.txt ||
    { echo "FAILED: $run's output.txt holds no report:"; cat outk/$run/output.txt; fail=1; }
done
grep -q '^  unmet: .*wrong_level\.scn:7: ' outk/wrong_level/output.txt ||
  { echo "FAILED: the unmet run's output.txt does not say what was unmet"; fail=1; }

# [SECTION] --require-coverage fails JUnit too: a failing testcase for the INI, naming its sounds.
suite aircraft --out outc -k starter --require-coverage --junit junit.xml
expect "--require-coverage: exit 1" '^exit 1$'
xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" junit.xml 2>/dev/null ||
  { echo "FAILED: junit.xml is not valid JUnit XML"; fail=1; }
[ "$(xmllint --xpath 'string(/testsuites/@failures)' junit.xml)" = 1 ] ||
  { echo "FAILED: --require-coverage: the JUnit file counts no failure"; fail=1; }
message=$(xmllint --xpath 'string(//testcase[@name="coverage of aircraft/sound.ini"]/failure/@message)' junit.xml)
[ "$message" = "aircraft/sound.ini: no scenario played 3 sounds (--require-coverage): Sound00 (engine.wav), Sound01 (gear.wav), Sound02 (click.wav)" ] ||
  { echo "FAILED: --require-coverage: the INI's testcase says '$message'"; fail=1; }
suite aircraft --out outc --require-coverage --junit junit.xml -k .scn
expect "every sound played: exit 1 (one unmet)" '^exit 1$'
[ "$(xmllint --xpath 'count(//testcase[@name="coverage of aircraft/sound.ini"]/failure)' junit.xml)" = 0 ] ||
  { echo "FAILED: every sound played: the INI's testcase fails"; fail=1; }

# [SECTION] --update-baselines where a baseline cannot be written (a folder stands in its place).
mkdir aircraft/starter.baseline
suite aircraft --out outb -k starter -k engine --update-baselines
expect "a baseline not written: exit 2" '^exit 2$'
expect "a baseline not written: its scenario's why" 'cannot write the baseline .*starter\.baseline'
expect "a baseline not written: named" '^baselines not written: 1 '
expect "a baseline not written: which" '^  aircraft/starter\.baseline$'
echo "$said" | grep -q '^baselines written beside' && { echo "FAILED: a baseline not written is said written"; fail=1; }
rmdir aircraft/starter.baseline
suite aircraft --out outb -k starter --update-baselines
expect "baselines written: said" '^baselines written beside each scenario that made a sound'

# [SECTION] A baseline whose numbers are not finite or out of range: refused at its line.
cp aircraft/starter.baseline good.baseline
level_line=$(grep -n '^0\.50 ' good.baseline | cut -d: -f1)
lane_line=$(grep -n '^lane Sound04 1\.700 stopped$' good.baseline | cut -d: -f1)
windows_line=$(grep -n '^windows ' good.baseline | cut -d: -f1)
while IFS='|' read -r what edit line why; do
  sed -E "$edit" good.baseline > aircraft/starter.baseline
  suite aircraft --out outb -k starter
  expect "$what: unmet" '^exit 1$'
  expect "$what: at its line" "starter\.baseline:$line: the sound as its baseline: the baseline does not read: $why"
done <<EOF
levels all nan|s/^([0-9.]+ [0-9.]+) -?[0-9.]+ -?[0-9.]+$/\1 nan nan/|$((level_line - 1))|expected a level in dBFS from -80 \(silence\) to 0, not 'nan'
a level inf|${level_line}s/ -?[0-9.]+$/ inf/|$level_line|expected a level in dBFS from -80 \(silence\) to 0, not 'inf'
a level 1e308|${level_line}s/ -?[0-9.]+$/ 1e308/|$level_line|expected a level in dBFS from -80 \(silence\) to 0, not '1e308'
a time 1e308|${level_line}s/^0\.50 [0-9.]+/0.50 1e308/|$level_line|expected FROM TO in seconds, from 0 to 86400
a window count past the run|s/^windows .*/windows 99999999999/|$windows_line|expected windows N, a whole number from 0 to 8640000
a window count past its levels|s/^windows .*/windows 400/|$windows_line|its levels cover 350 windows, not the 400 it names
times out of order|${level_line}s/^0\.50/0.40/|$level_line|expected FROM 0\.50 \(where the line before ends\)
a lane at 1e308|${lane_line}s/1\.700/1e308/|$lane_line|expected the change's time in seconds, from 0 to 86400
a lane out of order|${lane_line}s/1\.700/0.100/|$lane_line|expected Sound04's changes in their order
EOF
cp good.baseline aircraft/starter.baseline
suite aircraft --out outb -k starter
expect "the baseline as written: met" '^met +starter\.scn +6 of 6 met'

[ $fail = 0 ] && echo "the suite writes only into its own out folder, one at a time; output.txt, -k, coverage in JUnit and its baselines as expected"
exit $fail
