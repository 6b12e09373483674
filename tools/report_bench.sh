#!/usr/bin/env bash
# The report page of a big run: a 10-minute scenario at 18 frames a second
# with 50 sounds on 50 files (each with its volume, pan and rate variables,
# started, stopped, turned and panned throughout), flown rendered on the host's clock;
# its report.html opened in Chromium, headless, three times: the slowest
# time from the start of loading to the chart drawn, and to the picture of
# the sound shown, against the goal of 2 s.
#   tools/report_bench.sh BUILD
set -u
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sounds=50 minutes=10
bash "$(dirname "$0")/bench_aircraft.sh" "$work" $sounds
{
  echo "module kx4_sound.gau"; echo "ini sound.ini"; echo "rate 18"; echo "clock host"
  printf 'watch'; for i in $(seq 0 $((sounds - 1))); do printf ' s%d s%d_volume' $i $i; done; echo
  # Every second a sound starts (a loop or a one-shot), another stops, one turns and pans.
  for t in $(seq 1 $((minutes * 60 - 1))); do
    i=$((t % sounds)) j=$(((t + 17) % sounds)) k=$(((t + 31) % sounds))
    echo "at ${t}s set s$i $(( t % 3 == 0 ? 1 : 2 ))"
    echo "set s$j 0"
    echo "set s${k}_volume -$(( (t * 37) % 3000 ))"
    echo "set s${k}_pan $(( (t * 911) % 20000 - 10000 ))"
    echo "set s${k}_rate $(( 11025 + (t * 613) % 22050 ))"
    [ $((t % 10)) = 5 ] && echo "expect sound from $((t - 1)).2s to $((t - 1)).8s"
    [ $((t % 10)) = 7 ] && echo "expect s$i > 0"
  done
  echo "at $((minutes * 60))s expect box \"kx4_sound.gau\""
} > "$work/big.scn"
start=$(date +%s.%N)
wine "$build/i686/bin/panelhost.exe" run --scenario "$(winepath -w "$work/big.scn" 2>/dev/null)" --no-device --quiet \
  --out "$(winepath -w "$work/out" 2>/dev/null)" >/dev/null 2>&1
flown=$(echo "$(date +%s.%N) - $start" | bc)
[ -f "$work/out/report.html" ] || { echo "report bench: the big run left no report"; exit 1; }
open_time=$top/tests/panel_host/cli/report/browser/open_time.mjs
times=$(node "$open_time" "$work/out/report.html" 3) || { echo "report bench: Chromium failed"; exit 1; }
drawn=$(echo "$times" | sed 's/.*"drawnMs":\([0-9]*\).*/\1/')
shown=$(echo "$times" | sed 's/.*"shownMs":\([0-9]*\).*/\1/')
size() { echo $(( $(stat -c %s "$work/out/$1") / 1024 )); }
verdict() { [ "$1" -le 2000 ] && echo "goal <= 2000 ms" || echo "goal <= 2000 ms, NOT MET"; }
printf '%-58s %5s ms  (%s; %d steps; flown in %.1f s)\n' "9. report of a 10-minute, 50-sound run: drawn" "$drawn" \
  "$(verdict "$drawn")" "$(grep -c '^at \|^set ' "$work/big.scn")" "$flown"
printf '%-58s %5s ms  (%s; report.html %s KB with run.json %s KB, sound.png %s KB, sound.wav %s KB)\n' \
  "   the same, its picture of the sound shown" "$shown" "$(verdict "$shown")" "$(size report.html)" "$(size run.json)" \
  "$(size sound.png)" "$(size sound.wav)"
