#!/usr/bin/env bash
# Where a run leaves its files: `--out A/B/C` makes the folders missing above
# it; a run that cannot write its files says so, with the file and why, lists
# only the files it did write ("left in"), says its verdict beside why on its
# last line (even --quiet) and exits 2, keeping what it wrote: an out folder
# that is a file, one under a file, and a folder whose sound.wav cannot be
# made (a folder stands in its place) while the rest can. The flight itself
# is flown (on the host's clock) and judged as ever, met or unmet.
#   run_unwritable_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo_aircraft" "$work/aircraft"
# The demo flight with one expectation made to fail.
sed 's/^at 1.5s expect demo_starter == 1$/at 1.5s expect demo_starter == 2/' "$work/aircraft/flight.scn" > "$work/aircraft/unmet.scn"
fail=0
said=""
fly() {  # SCENARIO OUT [OPTIONS...]: what the run said, and its exit status last
  local scenario=$1 out=$2 rc; shift 2
  said=$(wine "$host" run --scenario "$(winepath -w "$work/aircraft/$scenario" 2>/dev/null)" --no-device --host-clock \
           --out "$(winepath -w "$out" 2>/dev/null)" "$@" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
expect() {  # WHAT PATTERN
  echo "$said" | grep -Eq -- "$2" && return 0
  echo "FAILED: $1: no line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
refuse() {  # WHAT PATTERN
  echo "$said" | grep -Eq -- "$2" || return 0
  echo "FAILED: $1: a line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}

# Into folders that are not there yet: made, the run's files in the last.
fly flight.scn "$work/new/a/b/c" --quiet
expect "missing folders: exit 0" '^exit 0$'
for kept in trace.csv run.json report.html sound.wav; do
  [ -s "$work/new/a/b/c/$kept" ] || { echo "FAILED: missing folders: no $kept in new/a/b/c"; fail=1; }
done

# An out folder that is a file, and one under a file: said with the part in
# the way; nothing said to be left; the verdict beside it, exit 2.
echo "not a folder" > "$work/file"
for out in file file/below; do
  for scenario in flight.scn unmet.scn; do
    fly $scenario "$work/$out"
    expect "out $out, $scenario: exit 2" '^exit 2$'
    expect "out $out, $scenario: why" 'cannot write into .*file(\\below)?: a file stands where the folder .*\\file should be'
    refuse "out $out, $scenario: nothing left" 'left in|^report: '
  done
  expect "out $out: the unmet verdict on the last line" "^panelhost: exit 2: .*; the flight's verdict: 35 expectations met, 1 unmet$"
done
fly flight.scn "$work/file/below" --quiet
expect "quiet: exit 2" '^exit 2$'
expect "quiet: the verdict still said" "^panelhost: exit 2: not all of the run's files are written: cannot write into .*: a file stands where the folder .*; the flight's verdict: 36 expectations met, 0 unmet$"

# sound.wav cannot be made: the rest kept, and only the rest said to be left.
mkdir -p "$work/out/sound.wav"
fly flight.scn "$work/out"
expect "sound.wav not writable: exit 2" '^exit 2$'
expect "sound.wav not writable: said" 'cannot write .*sound.wav'
expect "sound.wav not writable: the files left, without it" '^left in .*: trace\.csv, boxes\.txt, simconnect\.txt, steps\.txt, steps\.wav, sound\.png, run\.json$'
expect "sound.wav not writable: the verdict on the last line" "^panelhost: exit 2: not all of the run's files are written: cannot write .*sound\.wav: .*; the flight's verdict: 36 expectations met, 0 unmet$"
[ "$(echo "$said" | grep -v '^exit' | tail -1)" = "$(echo "$said" | grep '^panelhost: exit 2:')" ] ||
  { echo "FAILED: sound.wav not writable: why is not the last line said"; fail=1; }
for kept in trace.csv run.json report.html steps.txt; do
  [ -s "$work/out/$kept" ] || { echo "FAILED: sound.wav not writable: $kept was not kept"; fail=1; }
done
[ $fail = 0 ] && echo "a run makes its out folder's missing folders; one that cannot write its files says which and why beside its verdict, lists only what it left, and exits 2"
exit $fail
