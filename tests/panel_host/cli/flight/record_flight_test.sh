#!/usr/bin/env bash
# panelhost run --record, as a builder tries the loop without a simulator:
# the demo flight flown with the module recording it, then its recording
# flown: the same sound.wav byte for byte and the same trace, and the
# replay recorded again as the same file. The builder's INI is left as it
# is; a recording's file the module cannot open is its box, and the flight
# goes on; a path the module could not read whole is refused.
#   record_flight_test.sh PANELHOST SOURCE
set -u
host=$1 top=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo_aircraft" "$work/aircraft"
win() { winepath -w "$1" 2>/dev/null; }
fail=0
bad() { echo "$1"; fail=1; }
watch=()
for name in demo_starter demo_engine demo_engine_rate demo_engine_volume demo_warning demo_warning_pan \
            SoundIsMuted UserMutedSounds FSSimIsPaused KVZGlobals; do watch+=(--watch "$name"); done
fly() {  # SCENARIO OUT [options]: exit status
  local scenario=$1 out=$2; shift 2
  wine "$host" run --scenario "$(win "$scenario")" --out "$(win "$out")" --no-device --quiet "$@" >"$work/said" 2>&1
}

fly "$work/aircraft/flight.scn" "$work/original" --host-clock --record "$(win "$work/aircraft/recorded.scn")"
rc=$?
[ $rc = 0 ] || bad "the recorded flight exited $rc: $(cat "$work/said")"
recording=$work/aircraft/recorded.scn
[ -s "$recording" ] || bad "no recording"
for line in 'module kx4_sound.gau' 'ini sound.ini' 'rate 18' 'clock host' 'simconnect on' 'at 18 set demo_starter 1' \
            'at 90 pause on' 'at 144 set KVZGlobals 2' 'end 270'; do
  grep -qx "$line" "$recording" || bad "the recording has no line '$line'"
done
grep -q 'RecordFlight' "$work/aircraft/sound.ini" && bad "the INI was edited"
cmp -s "$work/aircraft/sound.ini" "$top/examples/demo_aircraft/sound.ini" || bad "the INI was changed"

fly "$recording" "$work/replay" "${watch[@]}" --record "$(win "$work/aircraft/again.scn")"
rc=$?
[ $rc = 0 ] || bad "the recording's flight exited $rc: $(cat "$work/said")"
cmp -s "$work/original/sound.wav" "$work/replay/sound.wav" || bad "the replay's sound.wav differs from the original's"
cmp -s "$work/original/trace.csv" "$work/replay/trace.csv" || bad "the replay's trace differs from the original's"
cmp -s "$recording" "$work/aircraft/again.scn" || bad "the replay was recorded otherwise: $(diff "$recording" "$work/aircraft/again.scn")"

# A folder that is not there: the module's box, and the flight goes on.
cat > "$work/aircraft/loop.scn" <<'SCENARIO'
module kx4_sound.gau
ini sound.ini
rate 18
clock host
at 2 set demo_engine 2
at 40 expect looping demo_engine from 10 to 40
expect box "RF - Record Flight Failed\nZ:"
SCENARIO
fly "$work/aircraft/loop.scn" "$work/unopened" --record "$(win "$work/nowhere/recorded.scn")"
rc=$?
[ $rc = 0 ] || bad "a recording that cannot be opened: the flight exited $rc: $(cat "$work/said")"
[ "$(grep -c 'RF - Record Flight Failed' "$work/unopened/boxes.txt")" = 1 ] || bad "not one box for a recording that cannot be opened"

# Longer than RecordFlight takes: refused before the module runs.
long=$work/$(printf 'x%.0s' $(seq 1 130)).scn
wine "$host" run --scenario "$(win "$work/aircraft/flight.scn")" --no-device --quiet --record "$(win "$long")" >"$work/said" 2>&1
rc=$?
[ $rc = 2 ] || bad "a path too long exited $rc, not 2"
grep -q 'RecordFlight takes a path of at most 127 characters' "$work/said" || bad "a path too long: not said: $(cat "$work/said")"

wine "$host" help run >"$work/said" 2>&1
grep -q -- '--record FILE' "$work/said" || bad "run's help does not name --record"

[ $fail = 0 ] && echo "the demo flight recorded and flown again sounds and runs the same; the INI is left as it is"
exit $fail
