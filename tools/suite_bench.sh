#!/usr/bin/env bash
# The suite's speed: an aircraft of 50 sounds with 20 scenarios of 15 s each
# (each starting, looping, turning and stopping sounds throughout), flown by
# `panelhost test` in the 32-bit panelhost:
#   12. with -j at the machine's cores: its wall time against the scenarios'
#       summed length (goal <= 2 %), and against the single runs' times
#       (the same suite at -j 1) summed and divided by the jobs (goal <= 1.5x);
# (Figure 13, the baseline comparison's share of a run, is render_bench's:
# measured inside one process, where a process's start does not drown it.)
#   tools/suite_bench.sh BUILD
set -u
build=$(cd "$1" && pwd)
. "$(dirname "$0")/wine_env.sh"
no_audio_driver
host=$build/i686/bin/panelhost.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sounds=50 scenarios=20 seconds=15 jobs=$(nproc)
[ "$jobs" -gt 64 ] && jobs=64
bash "$(dirname "$0")/bench_aircraft.sh" "$work/aircraft" $sounds
for n in $(seq 1 $scenarios); do
  {
    echo "module kx4_sound.gau"; echo "ini sound.ini"; echo "rate 18"
    # Every half second a sound starts (a loop or a one-shot), another stops, one turns and pans.
    for h in $(seq 1 $((seconds * 2 - 1))); do
      i=$(((n * 7 + h) % sounds)) j=$(((n * 7 + h + 17) % sounds)) k=$(((n * 7 + h + 31) % sounds))
      echo "at $((h / 2)).$((h % 2 * 5))s set s$i $(( h % 3 == 0 ? 1 : 2 ))"
      echo "set s$j 0"
      echo "set s${k}_volume -$(( (h * 37) % 3000 ))"
      echo "set s${k}_pan $(( (h * 911) % 20000 - 10000 ))"
      [ $((h % 4)) = 0 ] && echo "expect sound from $((h / 2)).$((h % 2 * 5))s to $((h / 2 + 1)).$((h % 2 * 5))s"
    done
    echo "at ${seconds}s expect SoundIsMuted == 0"
  } > "$work/aircraft/flight$n.scn"
done
cd "$work"
now() { date +%s.%N; }
fly() {  # OUT [options]: the suite's wall time in seconds
  local start end
  start=$(now)
  wine "$host" test aircraft --out "$1" "${@:2}" > "$1.txt" 2>&1
  end=$(now)
  echo "$end - $start" | bc -l
}
fastest() {  # ROUNDS OUT [options]
  local best="" t
  for _ in $(seq 1 "$1"); do
    t=$(fly "${@:2}")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
fly warm -j "$jobs" >/dev/null
grep -q "^$scenarios scenarios: $scenarios met" warm.txt || { echo "suite bench: the suite did not pass:"; cat warm.txt; exit 1; }
wide=$(fastest 3 wide -j "$jobs")
single=$(fastest 3 single -j 1)
total=$((scenarios * seconds))
share=$(echo "$wide / $total" | bc -l)
ideal=$(echo "$single / $jobs" | bc -l)
spread=$(echo "$wide / $ideal" | bc -l)
goal() { [ "$(echo "$1 <= $2" | bc -l)" = 1 ] && echo "goal <= $3" || echo "goal <= $3, NOT MET"; }
printf '12. a suite of %d scenarios of %d s, %d sounds, -j %d       %.3fx  (%.2f s for %d s of scenarios; %s)\n' \
  $scenarios $seconds $sounds "$jobs" "$share" "$wide" $total "$(goal "$share" 0.02 0.02x)"
printf '    against the single runs summed over the jobs         %.2fx  (%.2f s against %.2f s at -j 1 / %d; %s)\n' \
  "$spread" "$wide" "$single" "$jobs" "$(goal "$spread" 1.5 1.5x)"
