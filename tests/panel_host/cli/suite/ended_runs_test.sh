#!/usr/bin/env bash
# Runs that do not end by themselves (ended/: a module that spins in its 5th
# update, one that crashes there, the spinner in a stamped copy) beside a
# good scenario: the suite reports each an ERROR in panelhost's words within
# the time limit, the others as ever, with JUnit and index.html, and leaves
# nothing running, in the temporary folder or in Wine's settings; `run`
# alone says the same and exits 2. A kill -9 of `test` and of `run` (by
# process id) leaves no process of theirs 5 s later, and the next start
# sweeps what they left. An interrupted suite (SIGINT, which Wine delivers
# as Ctrl-C; SIGTERM, which ends a Wine process at once) leaves JUnit and
# index.html for what finished, the rest not run (a SIGTERM, before the
# suite can do anything: they stand as the suite wrote them as runs ended;
# its exit status is Wine's, 143 in the shell for a 32-bit program, 0 from
# the 64-bit launcher).
#   ended_runs_test.sh SOURCE BIN [MODULES]
# BIN holds panelhost.exe (the build's, or dist's), MODULES the misbehaving
# modules of its width (default BIN/misbehaving).
set -u
top=$1 bin=$2 host=$2/panelhost.exe modules=${3:-$2/misbehaving}
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d /tmp/kx4_ended.XXXXXX)
marker=$(basename "$work")  # in every command line of this test's processes
# A new prefix of its own, as a builder's machine has: its temporary folder
# and Wine's settings hold what this test's runs leave, and no other test's.
export WINEPREFIX=$work/prefix
trap 'end_ours; wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
make_prefix
cp "$top/tests/panel_host/cli/suite/ended/"*.scn "$modules/"*.dll "$work/"
cp "$top/tests/panel_host/cli/suite/aircraft/starter.scn" "$top/tests/panel_host/cli/suite/aircraft/sound.ini" \
  "$top/examples/demo_aircraft/"*.wav "$work/"
mkdir "$work/aircraft" && mv "$work"/*.scn "$work"/*.dll "$work"/*.wav "$work/sound.ini" "$work/aircraft/"
cd "$work"
temp=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
fail=0
said=""
bad() { echo "FAILED: $1"; fail=1; }
scn() { winepath -w "$work/aircraft/$1" 2>/dev/null; }  # a scenario by its full path: the marker in the command line

ours() { ps -eo pid=,args= | grep -F "$marker" | grep -v -e grep -e ended_runs_test | awk '{print $1}'; }
end_ours() { for pid in $(ours); do kill -9 "$pid" 2>/dev/null; done; }
# No process of this test's left within 5 s.
none_left() {  # WHAT
  for _ in $(seq 50); do [ -z "$(ours)" ] && return 0; sleep 0.1; done
  bad "$1: processes left 5 s later:"; ps -eo pid,pcpu,args | grep -F "$marker" | grep -v grep
  end_ours
}
copies_left() { ls -d "$temp"/kx4_panelhost_* 2>/dev/null; wine reg query 'HKCU\Software\Wine\AppDefaults' 2>/dev/null | tr -d '\r' | grep -i 'panelhost_'; }
expect() {  # WHAT PATTERN
  echo "$said" | grep -Eq -- "$2" && return 0
  bad "$1: no line matching '$2' in:"; echo "$said" | sed 's/^/    /'
}
# The process of panelhost running COMMAND with this test's marker: Wine's
# program itself (shown by its Windows path when Wine started it through a
# launcher: start.exe, or the 64-bit loader, which ends what it started when
# it is killed; by its Unix path when it was started itself). A suite's runs
# are `run`, and a stamped copy is panelhost_N.exe.
pid_of() {  # COMMAND
  for _ in $(seq 100); do
    local found pid
    found=$(ps -eo pid=,args= | grep -F "$marker" | grep -v -e grep -e 'start\.exe' | grep -E "panelhost\.exe\"? $1 ")
    pid=$(echo "$found" | grep -E '^ *[0-9]+ [A-Za-z]:\\' | head -1 | awk '{print $1}')
    [ -n "$pid" ] || pid=$(echo "$found" | head -1 | awk '{print $1}')
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.1
  done
}
wait_for_file() { for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.1; done; bad "$1 never came"; }
junit_errors() { xmllint --xpath "count(//testcase/error$1)" "$2" 2>/dev/null; }

# [1] The suite: each misbehaving run an ERROR in its own words, the good one met.
[ -z "$(copies_left)" ] || { echo "(swept before the test:)"; copies_left; }
said=$(wine "$host" test aircraft --out "out-$marker" --junit junit.xml --timeout 6 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "exit status" '^exit 2$'
expect "the good scenario" '^met +starter\.scn +5 of 5 met'
expect "the spinner" '^ERROR +spin\.scn '
expect "the spinner's time limit" '^ +the run did not finish in 6 s '
expect "the crash" '^ERROR +crash\.scn '
expect "the crash in panelhost's words" '^ +the module crashed: exception 0xC0000005 in crash\.dll\+0x[0-9a-f]+ \(writing address 0x0\)$'
expect "the spinner in a copy" '^ERROR +spin_copy\.scn '
expect "the summary" '^4 scenarios: 1 met, 0 unmet, 3 did not read or run;'
xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" junit.xml 2>/dev/null || bad "junit.xml is not valid JUnit"
[ "$(junit_errors "" junit.xml)" = 3 ] || bad "junit.xml has not 3 errors"
xmllint --xpath 'string(//testcase[@name="crash.scn"]/error/@message)' junit.xml | grep -q '^the module crashed: exception 0xC0000005 in crash\.dll+0x' ||
  bad "JUnit's error of crash.scn does not say the crash"
grep -q 'class=met data-scenario="starter.scn"' "out-$marker/index.html" || bad "index.html has no met row for starter.scn"
grep -q 'did not finish in 6 s' "out-$marker/index.html" || bad "index.html does not say the time limit"
none_left "the suite"
[ -z "$(copies_left)" ] || { bad "the suite left copies or settings:"; copies_left; }

# [2] `run` alone, itself (--verbose: no child) and relaunched (a copy): exit 2 and why.
for how in --verbose ""; do
  said=$(wine "$host" run --scenario "$(scn spin.scn)" --no-device --host-clock --quiet --timeout 2 $how 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  expect "run ${how:-relaunched}: spinning" '^panelhost: the run did not finish in 2 s '
  expect "run ${how:-relaunched}: spinning: exit" '^exit 2$'
  said=$(wine "$host" run --scenario "$(scn crash.scn)" --no-device --host-clock --quiet $how 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  expect "run ${how:-relaunched}: crashing" '^panelhost: the module crashed: exception 0xC0000005 in crash\.dll\+0x'
  expect "run ${how:-relaunched}: crashing: exit" '^exit 2$'
done
said=$(wine "$host" run --scenario "$(scn spin_copy.scn)" --no-device --host-clock --quiet --timeout 2 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "run in a copy: spinning" '^panelhost: the run did not finish in 2 s '
none_left "run"
[ -z "$(copies_left)" ] || { bad "run left copies or settings:"; copies_left; }
said=$(wine "$host" run --scenario "$(scn spin.scn)" --timeout 0.5 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "--timeout 0.5 is refused" 'seconds from 1 to 1000000, or 0 for none'

# [3] kill -9 of `test` while its runs spin (one in a stamped copy): none of
# them left; the next suite sweeps the copy and gives the same verdicts.
wine "$host" test aircraft --out "kill-$marker" -k spin --timeout 100 >kill.txt 2>&1 &
wait_for_file "kill-$marker/spin_copy/output.txt"
wait_for_file "kill-$marker/spin/output.txt"
for _ in $(seq 100); do [ "$(ours | wc -l)" -ge 4 ] && break; sleep 0.1; done  # the suite, its two runs, the copy
suite=$(pid_of test)
[ -n "$suite" ] && kill -9 "$suite"
none_left "kill -9 of test"
wait
said=$(wine "$host" test aircraft --out "kill-$marker" -k spin --timeout 3 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "after the kill: the same verdicts" '^2 scenarios: 0 met, 0 unmet, 2 did not read or run;'
expect "after the kill: the spinner in a copy" '^ERROR +spin_copy\.scn '
[ -z "$(copies_left)" ] || { bad "what the killed suite left was not swept:"; copies_left; }
none_left "the suite after the kill"

# [4] kill -9 of `run` (relaunched into a copy, spinning): its child goes
# with it; the next run sweeps the copy and its setting, and says the same.
wine "$host" run --scenario "$(scn spin_copy.scn)" --no-device --host-clock --timeout 100 >run_kill.txt 2>&1 &
for _ in $(seq 100); do [ "$(ours | wc -l)" -ge 2 ] && grep -q 'gauge "Misbehaving"' run_kill.txt && break; sleep 0.1; done
parent=$(pid_of run)
[ -n "$(copies_left)" ] || bad "the relaunched run made no copy"
[ -n "$parent" ] && kill -9 "$parent"
none_left "kill -9 of run"
wait
said=$(wine "$host" run --scenario "$(scn spin_copy.scn)" --no-device --host-clock --quiet --timeout 2 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "after the kill: the same verdict" '^panelhost: the run did not finish in 2 s '
[ -z "$(copies_left)" ] || { bad "what the killed run left was not swept:"; copies_left; }

# [5] Interrupted, one run at a time (crash, spin, spin_copy, starter): the
# crash reported, the rest not run, in the lines, JUnit and index.html.
for signal in INT TERM; do
  out="int-$signal-$marker"
  wine "$host" test aircraft --out "$out" --junit "junit-$signal.xml" -j 1 --timeout 100 >"int-$signal.txt" 2>&1 &
  wait_for_file "$out/spin/output.txt"
  suite=$(pid_of test)
  [ -n "$suite" ] && kill -$signal "$suite"
  wait $!
  status=$?
  echo "$status" >"int-$signal.status"
  none_left "SIG$signal of test"
  [ -s "junit-$signal.xml" ] || { bad "SIG$signal: no JUnit file"; continue; }
  xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" "junit-$signal.xml" 2>/dev/null || bad "SIG$signal: JUnit not valid"
  [ "$(junit_errors '[@type="not run"]' "junit-$signal.xml")" = 3 ] || bad "SIG$signal: JUnit has not 3 scenarios not run"
  xmllint --xpath 'string(//testcase[@name="crash.scn"]/error/@message)' "junit-$signal.xml" | grep -q '^the module crashed' ||
    bad "SIG$signal: JUnit lost the crash that finished"
  [ "$(grep -c '<td class=verdict>NOT RUN</td>' "$out/index.html")" = 3 ] || bad "SIG$signal: index.html has not 3 rows not run"
done
said=$(tr -d '\r' <int-INT.txt; echo "exit $(cat int-INT.status)")
expect "SIGINT: the crash's line" '^ERROR +crash\.scn '
expect "SIGINT: a scenario not run" '^ERROR +starter\.scn +not run'
expect "SIGINT: said as Ctrl-C" '^interrupted \(Ctrl-C\): 3 scenarios not run$'
expect "SIGINT: exit 2" '^exit 2$'
[ -z "$(copies_left)" ] || { bad "an interrupted suite left copies:"; copies_left; }
exit $fail
