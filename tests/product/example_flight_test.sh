#!/usr/bin/env bash
# The example flight, rendered: every expectation met on a machine without a
# sound device (no audio driver at all, as on a build server or a plain
# Windows virtual machine) with the module's one start-up box and nothing
# more, no warning, panelhost saying once that the run is not heard; and the
# same samples and the same picture of them (sound.png) from the 32-bit and
# the 64-bit panelhost. Both widths must be built: a missing panelhost or
# module fails the test. The count of expectations is the scenario's own (one
# an "expect" line).
#   example_flight_test.sh SOURCE BUILD
set -u
top=$1 build=$2
. "$top/tools/wine_env.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
flight=$top/examples/demo_aircraft/flight.scn
expected=$(grep -cE '^[[:space:]]*(at[[:space:]]+[^[:space:]]+[[:space:]]+)?expect[[:space:]]' "$flight")
[ "$expected" -gt 0 ] || { echo "no expectation in $flight"; exit 1; }
scenario=$(winepath -w "$flight" 2>/dev/null)
fail=0
for arch in i686 x86_64; do
  missing=0
  for f in panelhost.exe kx4_sound.gau; do
    [ -f "$build/$arch/bin/$f" ] || { echo "$arch: $build/$arch/bin/$f is missing (build both widths)"; missing=1; }
  done
  [ $missing = 0 ] || { fail=1; continue; }
  mkdir -p "$out/$arch"
  report=$(set -o pipefail; no_audio_driver
    wine "$build/$arch/bin/panelhost.exe" run --scenario "$scenario" --host-clock \
    --out "$(winepath -w "$out/$arch" 2>/dev/null)" 2>&1 | tr -d "\r")
  rc=$?
  bad() { echo "$arch: $1"; fail=1; }
  [ $rc = 0 ] || bad "exit status $rc"
  echo "$report" | grep -q "^expectations: $expected met, 0 unmet\$" || bad "not all $expected expectations were met"
  echo "$report" | grep -q ': warning: ' && bad "a warning on the demo flight"
  echo "$report" | grep -q '^message boxes (1):$' || bad "boxes beyond the start-up notice"
  [ "$(echo "$report" | grep -c 'no sound device (DirectSoundCreate 0x[0-9A-F]*): the run.s sound is rendered, not heard')" = 1 ] ||
    bad "panelhost did not say once that there is no device"
  [ -s "$out/$arch/sound.wav" ] || bad "no sound.wav"
  [ $fail = 0 ] || echo "$report"
done
if [ -s "$out/i686/sound.wav" ] && [ -s "$out/x86_64/sound.wav" ]; then
  cmp -s "$out/i686/sound.wav" "$out/x86_64/sound.wav" || { echo "the two widths rendered different samples"; fail=1; }
  cmp -s "$out/i686/sound.png" "$out/x86_64/sound.png" || { echo "the two widths drew different pictures"; fail=1; }
fi
[ $fail = 0 ] && echo "the example flight: $expected met without a device and no warning, the same sound and picture from both widths"
exit $fail
