#!/usr/bin/env bash
# panelhost check on a machine without any audio device gives the same
# findings as with one, the real module's preload included (it plays on the
# host's rendered DirectSound either way), and says that the device part was
# not tried; a WAV file cut short is an error either way. panelhost devices
# there says there is none.
#   check_without_device_test.sh PANELHOST MODULE FIXTURE_FOLDER
set -u
host=$1 module=$2 fixtures=$3
here=$(cd "$(dirname "$0")/../../../.." && pwd)
. "$here/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/problems.ini" "$fixtures/tone.wav" "$work/"
# A copy that stopped early: sox writes 0.4 s (17640 bytes of samples), 944 of them stay.
sox -n -r 22050 -c 1 -b 16 -e signed-integer "$work/whole.wav" synth 0.4 sine 440
head -c 988 "$work/whole.wav" > "$work/cut.wav"
sed -i -e 's/^MaxSounds=3/MaxSounds=4/' -e 's/^Sound02=tone.wav/&\nSound03=cut.wav/' "$work/problems.ini"
ini=$(winepath -w "$work/problems.ini" 2>/dev/null)
findings() { grep -E ': (error|warning): ' ; }
with=$("$here/tools/wine_run.sh" "$host" check "$module" "$ini"); with_rc=$?
# No audio driver at all: DirectSound finds no device. On a loaded machine
# Wine's start of a program now and then fails before the program runs at
# all ("ShellExecuteEx failed"): that start, and only that, is tried again.
without_driver() {
  local out rc try
  for try in 1 2 3; do
    out=$(no_audio_driver; wine "$host" "$@"); rc=$?
    echo "$out" | grep -q '^ShellExecuteEx failed' || break
  done
  echo "$out" | grep -v -e '^ShellExecuteEx failed' -e '^Application could not be started'
  return $rc
}
without=$(without_driver check "$module" "$ini" 2>/dev/null)
without_rc=$?
devices=$(without_driver devices 2>/dev/null)
fail=0
echo "$with" | grep -q '^device  tried' || { echo "with a device: the device part was not tried"; fail=1; }
echo "$without" | grep -q '^device  not tried: no audio device' || { echo "without a device: no 'not tried' line"; fail=1; }
if ! diff <(echo "$with" | findings) <(echo "$without" | findings); then
  echo "the findings differ"; fail=1
fi
[ "$(echo "$without" | findings | wc -l)" -ge 4 ] || { echo "the fixture's problems were not all found"; fail=1; }
for report in "$with" "$without"; do
  echo "$report" | grep -q 'problems.ini:9: error: \[Sounds\] Sound03: the file .*cut.wav is cut short: its "data" chunk claims 17640 bytes and 944 are there' ||
    { echo "the file cut short was not found"; fail=1; }
done
[ $with_rc = 1 ] && [ $without_rc = 1 ] || { echo "exit status $with_rc / $without_rc, not 1 (errors)"; fail=1; }
echo "$devices" | grep -q '^  none' || { echo "panelhost devices without a device does not say none"; fail=1; }
if [ $fail = 1 ]; then
  echo "--- with a device:"; echo "$with"; echo "--- without:"; echo "$without"; echo "--- devices:"; echo "$devices"
  exit 1
fi
echo "same findings with and without an audio device"
