#!/usr/bin/env bash
# The render of the same calls is the same on every machine: a scenario of
# resampled sounds (a 44.1 kHz loop above and below the output's rate with
# its rate changed in play, a one-shot at 88.2 kHz, an 8-frame loop at
# 88.2 kHz, the loop again swept frame by frame through 200 rates above the
# output's, more than the resampler keeps the tables of) flown by the 32-bit
# and the 64-bit panelhost, each with and without Wine's heap checking,
# leaves four identical sound.wav files, none louder anywhere than the file
# it plays, and the heap checks find nothing.
#   render_widths_test.sh SOURCE BUILD
set -u
top=$1 build=$2
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
aircraft=$work/aircraft
mkdir -p "$aircraft"
sox -n -r 44100 -b 16 -c 1 "$aircraft/engine.wav" synth 0.5 sine 180 sine 3100 sine 15000 remix 1-3 gain -6
sox -n -r 11025 -b 16 -c 1 "$aircraft/shot.wav" synth 0.3 sine 900 gain -8
sox -n -r 44100 -b 16 -c 1 "$aircraft/tiny.wav" synth 8s sine 5000 gain -10
cat > "$aircraft/sound.ini" <<'INI'
[Config]
MaxSounds=3
[Sounds]
Sound00=engine.wav
Sound01=shot.wav
Sound02=tiny.wav
[LVars]
Lvar00=engine
Lvar01=shot
Lvar02=tiny
[Frequency_Variables]
Lvar00=engine_rate
Lvar01=shot_rate
Lvar02=tiny_rate
INI
# One sound at a time, so that each stretch of the render can be held to its file's peak.
cat > "$aircraft/resampled.scn" <<'SCN'
module kx4_sound.gau
ini sound.ini
rate 18
at 0.2s set engine 12
set shot 12
set tiny 12
at 0.4s set engine 2
at 0.9s set engine_rate 66150
at 1.3s set engine_rate 30000
at 1.7s set engine_rate 97000
at 2.1s set engine 0
at 2.2s set shot_rate 88200
set shot 1
at 2.4s set tiny_rate 88200
set tiny 2
at 3s set tiny 0
at 3.2s expect sound from 0.5s to 2s
set engine 2
SCN
for n in $(seq 0 199); do
  printf 'at %d.%03ds set engine_rate %d\n' $(((3200 + n * 56) / 1000)) $(((3200 + n * 56) % 1000)) $((50000 + n * 750))
done >>"$aircraft/resampled.scn"
echo "at 14.5s set engine 0" >>"$aircraft/resampled.scn"
# START LENGTH FILE: a stretch of the render and the file whose sound it holds.
stretches=("0.4 1.75 engine.wav" "2.2 0.15 shot.wav" "2.4 0.6 tiny.wav" "3.3 11 engine.wav")
peak() { local file=$1; shift; sox "$file" -n "$@" stat 2>&1 | awk '/^Maximum amplitude/ { max = $3 } /^Minimum amplitude/ { min = -$3 }
  END { print (max > min ? max : min) }'; }
scenario=$(winepath -w "$aircraft/resampled.scn" 2>/dev/null)
fail=0
runs=()
for arch in i686 x86_64; do
  [ -f "$build/$arch/bin/panelhost.exe" ] || { echo "$arch: no panelhost built"; fail=1; continue; }
  for debug in -all warn+heap; do
    out=$work/$arch$debug
    mkdir -p "$out"
    report=$(set -o pipefail; export WINEDEBUG=$debug; no_audio_driver
      wine "$build/$arch/bin/panelhost.exe" run --scenario "$scenario" --host-clock --quiet \
      --out "$(winepath -w "$out" 2>/dev/null)" 2>&1 | tr -d '\r')
    rc=$?
    [ $rc = 0 ] || { echo "$arch $debug: exit status $rc"; echo "$report"; fail=1; }
    if echo "$report" | grep -qE 'err:heap|warn:heap'; then
      echo "$arch $debug: the heap checks found a fault"; echo "$report" | grep -E ':heap' | head; fail=1
    fi
    [ -s "$out/sound.wav" ] || { echo "$arch $debug: no sound.wav"; fail=1; continue; }
    runs+=("$out/sound.wav")
    # Nothing louder than the file itself (the filter's ring on a loop's jump aside: 15 %).
    for stretch in "${stretches[@]}"; do
      set -- $stretch
      heard=$(peak "$out/sound.wav" trim "$1" "$2") written=$(peak "$aircraft/$3")
      awk -v h="$heard" -v w="$written" 'BEGIN { exit !(h > 0.05 && h <= w * 1.15) }' ||
        { echo "$arch $debug: $3 from $1 s peaks at $heard, its file at $written"; fail=1; }
    done
  done
done
for wav in "${runs[@]:1}"; do
  cmp -s "${runs[0]}" "$wav" || { echo "different samples: ${runs[0]#$work/} and ${wav#$work/}"; fail=1; }
done
[ ${#runs[@]} = 4 ] || fail=1
[ $fail = 0 ] && echo "resampled sounds: the same samples from both widths, with and without heap checking, none louder than its file"
exit $fail
