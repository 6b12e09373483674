#!/usr/bin/env bash
# What a resampler of its own costs elsewhere, for render_bench's figure 14:
# Debian's sox resampling 100 s of a mono 22050 Hz file (a tone and its
# harmonics, as the studio's voices) to 48000 Hz at its very high quality
# (`rate -v`), its whole run read, resampled and written. Prints the
# nanoseconds of CPU time (user and system, the fastest of three runs) an
# output frame; nothing, and exit 1, where sox cannot run.
#   tools/sox_rate_bench.sh
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=100 rate=48000
sox -n -r 22050 -b 16 -c 1 "$work/in.wav" synth $seconds sine 110 sine 220 sine 330 remix 1-3 gain -12 2>/dev/null || exit 1
best=
for run in 1 2 3; do
  TIMEFORMAT='%3U %3S'
  took=$( { time sox "$work/in.wav" "$work/out.wav" rate -v $rate 2>/dev/null; } 2>&1 ) || exit 1
  cpu=$(echo "$took" | awk '{ print $1 + $2 }')
  best=$(awk -v a="$cpu" -v b="${best:-1e30}" 'BEGIN { print (a < b ? a : b) }')
done
awk -v s="$best" -v f=$((seconds * rate)) 'BEGIN { printf "%.1f\n", s * 1e9 / f }'
