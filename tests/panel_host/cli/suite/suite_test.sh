#!/usr/bin/env bash
# panelhost test on a folder of scenarios (aircraft/ here, with the demo
# aircraft's WAV files): passing, failing and unreadable scenarios give their
# lines, exit status, JUnit (valid against junit.xsd, failures where
# expected, times that add up) and index.html; -j 1 and -j 4 give the same
# results; the coverage of coverage/'s sounds lists exactly those built to be
# missed (summary, index.html, JUnit, --require-coverage); what met
# expectations found in JUnit's output; --strict's failure by warnings said
# as such; -k picks;
# a scenario whose name begins with _ is left out unless picked; a baseline
# taken, then the starter's WAV made 6 dB quieter over 0.4-0.8 s of the file
# (0.9-1.3 s of the run) is reported for that span on both channels, with
# the levels of the baseline's own lines and the sound playing, 1 dB
# quieter is not; the starter played 0.5 s later is reported in its lane,
# and a baseline without lanes compares its levels alone; a module of the
# other width without its program is said.
#   suite_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/tests/panel_host/cli/suite/aircraft" "$work/aircraft"
cp "$top/examples/demo_aircraft/"*.wav "$work/aircraft/"
cd "$work"
fail=0
said=""

suite() {  # ARGS...: what the suite said, then "exit N"
  said=$(wine "$host" test "$@" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
expect() {  # WHAT PATTERN: the last suite said a line matching PATTERN
  echo "$said" | grep -Eq -- "$2" && return 0
  echo "FAILED: $1: no line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
refuse() {  # WHAT PATTERN: the last suite said no line matching PATTERN
  echo "$said" | grep -Eq -- "$2" || return 0
  echo "FAILED: $1: a line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
results() { echo "$said" | sed -E 's/ +[0-9]+\.[0-9]+ s$//; s/; [0-9.]+ s$//; /at once; runs kept|^index: |^junit: /d'; }

# The whole folder: one scenario of each kind, the left-out one named.
suite aircraft --out out4 --junit junit.xml -j 4
expect "exit status with an unreadable scenario" '^exit 2$'
expect "a met scenario's line" '^met +starter\.scn +5 of 5 met'
expect "a scenario in a subfolder" '^met +sub/engine_loop\.scn +4 of 4 met'
expect "an unmet scenario's line" '^UNMET +wrong_level\.scn +1 of 3 met'
expect "an unmet expectation with its line" '^ +wrong_level\.scn:7: at 0\.8s expect suite_warning == 2: suite_warning is 1$'
expect "an unmet span with its line" '^ +wrong_level\.scn:8: expect silence from 0\.7s to 1s: '
expect "an unreadable scenario's line" '^ERROR +unreadable\.scn +does not read'
expect "why it does not read" 'unreadable\.scn:5: expected a time not before the previous step'
expect "the summary" '^4 scenarios: 2 met, 1 unmet, 1 did not read or run; 0 warnings;'
expect "the scenario left out" '^left out .*: _gear_on_purpose\.scn$'
refuse "the scenario left out is not flown" 'gear_on_purpose\.scn +[0-9]+ of'
four=$(results)

# JUnit: valid against the schema; the failures and the error where expected.
if ! xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" junit.xml 2>xmllint.txt; then
  echo "FAILED: junit.xml is not valid JUnit XML:"; cat xmllint.txt; fail=1
fi
case_of() { xmllint --xpath "count(//testcase[@name='$1']/$2)" junit.xml 2>/dev/null; }
[ "$(case_of wrong_level.scn failure)" = 2 ] || { echo "FAILED: wrong_level.scn has not 2 failures"; fail=1; }
[ "$(case_of starter.scn failure)" = 0 ] || { echo "FAILED: starter.scn has a failure"; fail=1; }
[ "$(case_of unreadable.scn error)" = 1 ] || { echo "FAILED: unreadable.scn has no error"; fail=1; }
[ "$(xmllint --xpath 'string(//testsuite/@tests)' junit.xml)" = 4 ] || { echo "FAILED: the testsuite does not count 4"; fail=1; }
xmllint --xpath 'string(//testcase[@name="wrong_level.scn"]/failure[1]/@message)' junit.xml |
  grep -q '^wrong_level\.scn:7: ' || { echo "FAILED: a failure's message has not its file:line"; fail=1; }

# JUnit's times: the runs fly at once, so a testsuite's is the wall time of
# its runs, no testcase's more than its testsuite's and no testsuite's more
# than the testsuites' (the whole suite's).
times_hold() {  # FILE
  local all suite count i
  all=$(xmllint --xpath 'string(/testsuites/@time)' "$1")
  count=$(xmllint --xpath 'count(//testsuite)' "$1")
  for i in $(seq 1 "$count"); do
    suite=$(xmllint --xpath "string(//testsuite[$i]/@time)" "$1")
    awk -v a="$suite" -v b="$all" 'BEGIN { exit !(a <= b) }' ||
      { echo "FAILED: $1: testsuite $i takes $suite s, the testsuites $all s"; fail=1; }
    for case in $(xmllint --xpath "//testsuite[$i]/testcase/@time" "$1" | grep -oE '[0-9]+\.[0-9]+'); do
      awk -v a="$case" -v b="$suite" 'BEGIN { exit !(a <= b) }' ||
        { echo "FAILED: $1: a testcase of testsuite $i takes $case s, its testsuite $suite s"; fail=1; }
    done
  done
}
times_hold junit.xml

# What each met expectation found is in its testcase's output, so CI shows the margin.
xmllint --xpath 'string(//testcase[@name="starter.scn"]/system-out)' junit.xml |
  grep -q '^starter\.scn:8: at 1s expect suite_starter == 1: met: suite_starter is 1$' ||
  { echo "FAILED: a met expectation's found is not in its testcase's system-out"; fail=1; }

# --strict: every expectation met and a warning: said as failed by its warnings, not as unmet.
mkdir -p warned && cp aircraft/sound.ini aircraft/*.wav warned/
printf 'module kx4_sound.gau\nini sound.ini\nat 0.5s set suite_startr 1\nat 1s expect suite_starter == 0\n' > warned/warned.scn
suite warned --out outw --strict --junit junit-strict.xml
expect "--strict: exit 1" '^exit 1$'
expect "--strict: its line" '^FAIL +warned\.scn +met 1 of 1, failed by 1 warning \(--strict\)'
refuse "--strict: not unmet" '^UNMET'
expect "--strict: the summary" '^1 scenario: 0 met, 0 unmet, 1 failed by warnings \(--strict\), 0 did not read or run'
grep -q '<td class=verdict>FAIL</td>' outw/index.html && grep -q '0 unmet, 1 failed by warnings (--strict)' outw/index.html ||
  { echo "FAILED: --strict: index.html does not say failed by warnings"; fail=1; }
xmllint --xpath 'string(//testcase[@name="warned.scn"]/failure/@message)' junit-strict.xml |
  grep -q '^met 1 of 1, failed by 1 warning (--strict)$' || { echo "FAILED: --strict: the JUnit failure's message"; fail=1; }

# index.html: each scenario, linking the report its run left.
for page in starter sub/engine_loop wrong_level; do
  [ -s "out4/$page/report.html" ] || { echo "FAILED: no report.html for $page"; fail=1; }
  grep -q "href=\"$page/report.html\"" out4/index.html || { echo "FAILED: index.html does not link $page"; fail=1; }
done
grep -q 'class=unread data-scenario="unreadable.scn"' out4/index.html ||
  { echo "FAILED: index.html has no row for the unreadable scenario"; fail=1; }

# -j 1 gives the same lines in the same order.
suite aircraft --out out1 -j 1
[ "$four" = "$(results)" ] || { echo "FAILED: -j 1 and -j 4 differ:"; diff <(echo "$four") <(results); fail=1; }

# -k picks by name; a picked _ scenario is flown.
suite aircraft --out outk -k engine
expect "-k engine: exit 0" '^exit 0$'
expect "-k engine: that scenario alone" '^1 scenario: 1 met'
suite aircraft --out outk -k wrong
expect "-k wrong: exit 1" '^exit 1$'
suite aircraft --out outk -k gear
expect "-k gear: the left-out scenario flown" '^met +_gear_on_purpose\.scn'

# The current folder by default, its runs kept inside it; two folders, a
# testsuite each, their runs apart.
said=$(cd aircraft && wine "$host" test -k starter 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "the current folder: its scenario" '^met +starter\.scn'
[ -s aircraft/panelhost-test/starter/report.html ] && [ -s aircraft/panelhost-test/index.html ] ||
  { echo "FAILED: the current folder's runs are not in its panelhost-test"; fail=1; }
said=$(cd aircraft && wine "$host" test -k starter 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "the out folder inside is not searched" '^1 scenario: 1 met'
rm -rf aircraft/panelhost-test
cp -r aircraft second
suite aircraft second --out out2 -k starter --junit junit2.xml
expect "two folders: the first's" '^met +aircraft/starter\.scn'
expect "two folders: the second's" '^met +second/starter\.scn'
[ "$(xmllint --xpath 'count(//testsuite)' junit2.xml)" = 2 ] || { echo "FAILED: two folders are not two testsuites"; fail=1; }
times_hold junit2.xml
[ -s out2/aircraft/starter/report.html ] && [ -s out2/second/starter/report.html ] ||
  { echo "FAILED: two folders' runs are not kept apart"; fail=1; }
rm -rf second

# Coverage (coverage/ here): seven sounds, of which the scenarios play two;
# a stop alone, command 5 alone, a volume variable moved alone, nothing, and
# a WAV shared with a played sound but never commanded leave the other five
# not covered: in the summary, index.html and JUnit's properties, the same
# with -j 1 and -j 4; --require-coverage fails the suite naming them.
cp -r "$top/tests/panel_host/cli/suite/coverage" coverage
cp "$top/examples/demo_aircraft/"*.wav coverage/
cp coverage/click.wav coverage/idle.wav
uncovered='coverage/sound.ini: Sound02 (gear.wav)
coverage/sound.ini: Sound03 (click.wav)
coverage/sound.ini: Sound04 (warning.wav)
coverage/sound.ini: Sound05 (idle.wav)
coverage/sound.ini: Sound06 (starter.wav)'
# Each sound's row of index.html's coverage table: its class, key, file, then
# played once, looped, stopped, commands 3-12, volume, pan, rate, failed.
rows_wanted='covered Sound00 starter.wav yes no no none no no no no
covered Sound01 engine.wav no yes yes none no no no no
uncovered Sound02 gear.wav no no no none no no no no
uncovered Sound03 click.wav no no no 5 no no no no
uncovered Sound04 warning.wav no no no none yes no no no
uncovered Sound05 idle.wav no no no none no no no no
uncovered Sound06 starter.wav no no no none no no no no'
coverage_rows() {  # INDEX: the coverage table's rows as words
  grep -o '<tr class=[a-z]* data-sound="[^"]*">.*</tr>' "$1" |
    sed -E 's/<tr class=([a-z]*) data-sound="([^"]*)">/\1 \2 /; s/<td[^>]*>[^<]*<\/td>//1; s/<td class=sound>[^<]*<\/td>//;
            s/<td[^>]*>([^<]*)<\/td>/\1 /g; s/<\/tr>//; s/ +$//'
}
for jobs in 4 1; do
  suite coverage --out outc$jobs -j $jobs --junit junitc$jobs.xml
  expect "coverage -j $jobs: all met" '^exit 0$'
  expect "coverage -j $jobs: the count" '^not covered: no scenario played 5 sounds$'
  listed=$(echo "$said" | sed -n '/^not covered:/,/^index:/p' | sed '1d;$d' | sed 's/^  //')
  [ "$listed" = "$uncovered" ] || { echo "FAILED: coverage -j $jobs lists:"; echo "$listed"; fail=1; }
  [ "$(grep -o '<ul id=uncovered>.*</ul>' outc$jobs/index.html | grep -o '<li>[^<]*</li>' | sed 's/<[^>]*>//g')" = "$uncovered" ] ||
    { echo "FAILED: index.html -j $jobs does not list exactly the sounds not covered"; fail=1; }
  rows=$(coverage_rows outc$jobs/index.html)
  [ "$rows" = "$rows_wanted" ] || { echo "FAILED: index.html -j $jobs coverage table:"; diff <(echo "$rows_wanted") <(echo "$rows"); fail=1; }
  properties=$(xmllint --xpath '//testsuite/properties/property[@name="not covered"]/@value' junitc$jobs.xml 2>/dev/null |
    sed -E 's/^ *value="([^"]*)"$/\1/')
  [ "$properties" = "$uncovered" ] || { echo "FAILED: JUnit -j $jobs properties:"; echo "$properties"; fail=1; }
  xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" junitc$jobs.xml 2>/dev/null ||
    { echo "FAILED: junitc$jobs.xml is not valid JUnit XML"; fail=1; }
  results > coverage$jobs.txt
done
cmp -s coverage4.txt coverage1.txt || { echo "FAILED: coverage -j 1 and -j 4 differ:"; diff coverage4.txt coverage1.txt; fail=1; }
suite coverage --out outc --require-coverage
expect "--require-coverage: exit 1" '^exit 1$'
expect "--require-coverage: said" '^not covered: no scenario played 5 sounds \(--require-coverage: the suite fails\)$'
expect "--require-coverage: naming them" '^  coverage/sound\.ini: Sound06 \(starter\.wav\)$'

# Baselines: taken, compared, 6 dB quieter over a known span, 1 dB quieter.
suite aircraft --out outb -k starter --update-baselines
[ -s aircraft/starter.baseline ] || { echo "FAILED: --update-baselines wrote no aircraft/starter.baseline"; fail=1; }
[ -e aircraft/wrong_level.baseline ] && { echo "FAILED: a scenario not picked got a baseline"; fail=1; }
suite aircraft --out outb -k starter
expect "the same render against its baseline" '^met +starter\.scn +6 of 6 met'
cp aircraft/starter.wav starter.wav
sox starter.wav a.wav trim 0 0.4 && sox starter.wav b.wav trim 0.4 0.4 vol 0.5 && sox starter.wav c.wav trim 0.8 &&
  sox a.wav b.wav c.wav aircraft/starter.wav
suite aircraft --out outb -k starter
expect "6 dB quieter: unmet" '^exit 1$'
column=3
for side in left right; do
  pattern="starter\.baseline:[0-9]+: the sound as its baseline: from 0\.9[0-9] s to 1\.3[0-9] s on the $side: (-[0-9.]+) dBFS to (-[0-9.]+) dBFS \(lines ([0-9]+) to ([0-9]+)\) in the baseline, -[12][0-9]\.[0-9] dBFS now; playing then and now: Sound04 \(suite_starter\)$"
  expect "6 dB quieter on the $side" "$pattern"
  # The levels it gives are the baseline's own lines' (their lowest and highest), not a mean.
  cited=$(echo "$said" | grep -Eo -- "$pattern" | sed -E "s/.* on the $side: //")
  if [[ $cited =~ ^(-[0-9.]+)\ dBFS\ to\ (-[0-9.]+)\ dBFS\ \(lines\ ([0-9]+)\ to\ ([0-9]+)\) ]]; then
    own=$(sed -n "${BASH_REMATCH[3]},${BASH_REMATCH[4]}p" aircraft/starter.baseline |
          awk -v c=$column 'NR == 1 || $c < lo { lo = $c } NR == 1 || $c > hi { hi = $c } END { printf "%.1f %.1f", lo, hi }')
    [ "$own" = "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}" ] ||
      { echo "FAILED: the $side levels cited, ${BASH_REMATCH[1]} to ${BASH_REMATCH[2]}, are not lines ${BASH_REMATCH[3]}-${BASH_REMATCH[4]}'s own ($own)"; fail=1; }
  else
    echo "FAILED: no levels and lines cited on the $side: '$cited'"; fail=1
  fi
  column=4
done
refuse "6 dB quieter: nothing outside its span" 'from (0\.[0-8]|1\.[4-9]|[2-9])[0-9.]* s to'
sox starter.wav aircraft/starter.wav vol 0.891
suite aircraft --out outb -k starter
expect "1 dB quieter: met" '^met +starter\.scn +6 of 6 met'
cp starter.wav aircraft/starter.wav

# The lanes: the baseline keeps the starter's and the warning's changes; the
# starter played 0.5 s later moves both its changes, each reported with the
# sound, when, and then and now, and nothing of the warning's lane; a
# baseline without lane lines (as before they were kept) compares its levels alone.
grep -q '^lane Sound04 0\.500 playing rate 22050$' aircraft/starter.baseline &&
  grep -q '^lane Sound03 2\.500 playing rate 22050$' aircraft/starter.baseline ||
  { echo "FAILED: the baseline keeps no lanes:"; grep '^lane' aircraft/starter.baseline; fail=1; }
cp aircraft/starter.scn starter.scn
sed -i 's/^at 0\.5s set suite_starter 1/at 1s set suite_starter 1/' aircraft/starter.scn
suite aircraft --out outb -k starter
expect "a sound 0.5 s later: unmet" '^exit 1$'
expect "a sound 0.5 s later: its start" 'starter\.baseline:[0-9]+: the lane of Sound04 as its baseline: playing from 0\.500 s in the baseline, from 1\.000 s now$'
expect "a sound 0.5 s later: its end" 'starter\.baseline:[0-9]+: the lane of Sound04 as its baseline: stopped from 1\.700 s in the baseline, from 2\.200 s now$'
refuse "a sound 0.5 s later: the other lane as it was" 'lane of Sound03'
sed -i '/^lanes /d; /^lane /d' aircraft/starter.baseline
suite aircraft --out outb -k starter
refuse "a baseline without lanes: no lane compared" 'the lane of'
expect "a baseline without lanes: its levels compared" 'starter\.baseline:[0-9]+: the sound as its baseline: from 0\.50 s'
cp starter.scn aircraft/starter.scn
suite aircraft --out outb -k starter
expect "a baseline without lanes: the same render met" '^met +starter\.scn +6 of 6 met'

# A module of the other width, its program not beside this one: said, exit 2.
bin=$(dirname "$host")
case $(basename "$(dirname "$bin")") in
  i686) other=x86_64 width=64-bit ;; *) other=i686 width=32-bit ;;
esac
other_module=$bin/../../$other/bin/kx4_sound.gau
if [ -e "$other_module" ]; then
  mkdir -p alone lonely
  cp "$host" alone/panelhost.exe
  printf 'module %s\nat 0.5s expect SoundIsMuted == 0\n' "$(winepath -w "$other_module" 2>/dev/null)" > lonely/other.scn
  said=$(wine alone/panelhost.exe test lonely --out outo 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  expect "the other width's program missing: exit 2" '^exit 2$'
  expect "the other width's program missing: said" "is $width and the $width panelhost is not there \\(looked for "
else
  echo "skipped: the other width's module is not built ($other_module)"
fi

[ $fail = 0 ] && echo "panelhost test: lines, exit statuses, JUnit, index, -j, -k, baselines and widths as expected"
exit $fail
