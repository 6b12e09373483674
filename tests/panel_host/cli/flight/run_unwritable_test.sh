#!/usr/bin/env bash
# A run that cannot write its files says so, with the file and why, and
# exits 2, keeping what it wrote: an out folder that is a file, and a folder
# whose sound.wav cannot be made (a folder stands in its place) while the
# rest can. The flight itself is flown and judged as ever.
#   run_unwritable_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo_aircraft" "$work/aircraft"
scenario=$(winepath -w "$work/aircraft/flight.scn" 2>/dev/null)
fly() {  # OUT: what the run said, and its exit status last
  local said rc
  said=$(wine "$host" run --scenario "$scenario" --no-device --quiet --out "$(winepath -w "$1" 2>/dev/null)" 2>&1)
  rc=$?
  echo "$said" | tr -d '\r'
  echo "exit $rc"
}
fail=0

echo "not a folder" > "$work/file"
said=$(fly "$work/file")
echo "$said" | grep -q '^exit 2$' || { echo "an out folder that is a file: not exit 2"; fail=1; }
echo "$said" | grep -q 'cannot write into .*file: it is not a folder' ||
  { echo "an out folder that is a file: not said"; fail=1; }

mkdir -p "$work/out/sound.wav"
said=$(fly "$work/out")
echo "$said" | grep -q '^exit 2$' || { echo "sound.wav not writable: not exit 2"; fail=1; }
echo "$said" | grep -q 'cannot write .*sound.wav' || { echo "sound.wav not writable: not said"; fail=1; }
for kept in trace.csv run.json report.html steps.txt; do
  [ -s "$work/out/$kept" ] || { echo "sound.wav not writable: $kept was not kept"; fail=1; }
done
[ $fail = 0 ] || echo "$said"
[ $fail = 0 ] && echo "a run that cannot write its files says so and exits 2, keeping what it wrote"
exit $fail
