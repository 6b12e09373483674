#!/usr/bin/env bash
# Under Wine, panelhost run and check keep Wine's own chatter (its debug
# channels, ALSA's complaints about a missing sound card) off the terminal,
# with WINEDEBUG not set, as on a builder's machine; --verbose leaves it on.
# Where Wine says nothing even so, the test cannot tell and is skipped (77).
#   wine_chatter_test.sh SOURCE BIN
set -u
top=$1 bin=$2
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
unset WINEDEBUG
trap 'rm -rf "$work"' EXIT
cp "$top/examples/demo_aircraft"/* "$top/tests/support/scenarios/same_everywhere.scn" "$work/"
scenario=$(winepath -w "$work/same_everywhere.scn" 2>/dev/null)
ini=$(winepath -w "$work/sound.ini" 2>/dev/null)
chatter='^ALSA lib |^[0-9a-f]{4}:(err|fixme|warn|trace):'
# Wine's desktop process (explorer), which a prefix without a display fails
# to start for every program, says so from its own process, started with the
# environment panelhost was started with: that is not the run's.
desktop=':err:(winediag:nodrv_CreateWindow|systray:initialize_systray) '
fail=0
for command in "run --scenario $scenario" "check $bin/kx4_sound.gau $ini"; do
  name=${command%% *}
  # shellcheck disable=SC2086  # the command's words
  quiet=$(wine "$bin/panelhost.exe" $command 2>&1 | tr -d '\r' | grep -vE "$desktop")
  # shellcheck disable=SC2086
  loud=$(wine "$bin/panelhost.exe" $command --verbose 2>&1 | tr -d '\r' | grep -vE "$desktop")
  if grep -qE "$chatter" <<<"$quiet"; then
    echo "$name: Wine's chatter on the terminal:"; grep -E "$chatter" <<<"$quiet" | head -5; fail=1
  fi
  # The same report either way (a run's summary; a check's every line).
  said() { grep -vE "$chatter" <<<"$1" | { [ "$name" = run ] && grep '^expectations: ' || cat; }; }
  [ -n "$(said "$quiet")" ] && [ "$(said "$loud")" = "$(said "$quiet")" ] ||
    { echo "$name: another report with --verbose"; fail=1; }
  grep -qE "$chatter" <<<"$loud" || { echo "$name: Wine says nothing here even with --verbose"; exit 77; }
done
[ $fail = 0 ] && echo "run and check: no Wine chatter on the terminal; --verbose shows it"
exit $fail
