#!/usr/bin/env bash
# tools/check_layers.sh finds what it is there to find: on copies of the
# trees, each with one planted fault (an include upward, a module including
# panelhost, two files of a room including each other, a part of cli/ reaching
# above its place in the room), it fails naming it;
# on the untouched copies it passes.
#   check_layers_test.sh SOURCE
set -u
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# A copy of TREE whose FILE begins with LINE: the check must fail saying EXPECTED.
plant() {
  local tree=$1 file=$2 line=$3 expected=$4
  rm -rf "${work:?}/$tree" && cp -r "$top/$tree" "$work/$tree"
  sed -i "1i $line" "$work/$tree/$file"
  local out rc
  out=$(bash "$top/tools/check_layers.sh" "$work/$tree" 2>&1); rc=$?
  if [ $rc = 1 ] && grep -qF "$expected" <<<"$out"; then
    echo "found: $tree/$file with $line"
  else
    echo "NOT FOUND (exit $rc): $tree/$file with $line; expected \"$expected\" in:"; echo "$out"; fail=1
  fi
}

# tree | file | the line planted first | what the check must say. The third
# case's include goes through the tree's own include path (its top).
while IFS='|' read -r tree file line expected; do
  plant "$tree" "$file" "$line" "$expected"
done <<'CASES'
panel_host|gauge_host/host_state.cpp|#include "../cli/scenario.h"|gauge_host/host_state.cpp (gauge_host) includes ../cli/scenario.h from the higher layer cli
panel_host|render/sound_render.cpp|#include "../directsound/fake_dsound.h"|render/sound_render.cpp (render) includes ../directsound/fake_dsound.h from the higher layer directsound
panel_host|simconnect/simconnect_data.cpp|#include "render/sound_render.h"|simconnect/simconnect_data.cpp (simconnect) includes render/sound_render.h from the higher layer render
panel_host|render/render_voice.h|#include "sound_render.h"|render/render_voice and render/sound_render include each other
panel_host|cli/report/report_data.cpp|#include "../flight/run_files.h"|cli/report/report_data.cpp (cli/report) includes ../flight/run_files.h from the higher layer cli/flight
panel_host|cli/run_records.h|#include "flight/flight.h"|cli/run_records.h (cli/run_records.*) includes flight/flight.h from the higher layer cli/flight
panel_host|cli/scenario/scenario_parsing.h|#include "../sound/run_sound.h"|cli/scenario/scenario_parsing.h (cli/scenario) includes ../sound/run_sound.h from the higher layer cli/sound
panel_host|cli/flight/run_streams.h|#include "flight.h"|cli/flight/flight and cli/flight/run_streams include each other
sound_module|state/lvar_slot.cpp|#include "../gauge/lifecycle.h"|state/lvar_slot.cpp (state) includes ../gauge/lifecycle.h from the higher layer gauge
sound_module|state/lvar_slot.cpp|#include "../../panel_host/gauge_host/panel_host.h"|state/lvar_slot.cpp includes ../../panel_host/gauge_host/panel_host.h, outside the tree
CASES

for tree in sound_module panel_host; do
  rm -rf "${work:?}/$tree" && cp -r "$top/$tree" "$work/$tree"
  if out=$(bash "$top/tools/check_layers.sh" "$work/$tree" 2>&1); then
    echo "clean: $tree"
  else
    echo "the untouched $tree fails:"; echo "$out"; fail=1
  fi
done
exit $fail
