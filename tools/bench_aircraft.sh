#!/usr/bin/env bash
# The benches' aircraft: SOUNDS one-shot tones (0.2 to 0.9 s, 300 Hz up in
# 40 Hz steps) in FOLDER, and its sound.ini naming each with its control,
# volume, pan and rate variables (s0, s0_volume, s0_pan, s0_rate, ...).
#   tools/bench_aircraft.sh FOLDER SOUNDS
set -u
folder=$1 sounds=$2
mkdir -p "$folder"
for f in $(seq 0 $((sounds - 1))); do
  sox -n -r 22050 -c 1 -b 16 "$folder/tone$f.wav" synth 0.$((f % 8 + 2)) sine $((300 + 40 * f)) vol 0.5 2>/dev/null
done
{
  echo "[Config]"; echo "MaxSounds=$sounds"; echo "[Sounds]"
  for i in $(seq 0 $((sounds - 1))); do printf 'Sound%02d=tone%d.wav,-%d\n' $i $i $((i * 20)); done
  for section in LVars Volume_Variables Pan_Variables Frequency_Variables; do
    echo "[$section]"
    for i in $(seq 0 $((sounds - 1))); do
      case $section in LVars) n=s$i ;; Volume_Variables) n=s${i}_volume ;; Pan_Variables) n=s${i}_pan ;; *) n=s${i}_rate ;; esac
      printf 'Lvar%02d=%s\n' $i $n
    done
  done
} > "$folder/sound.ini"
