#!/usr/bin/env bash
# A reliability program at length, as ./run soak runs it:
#   soak.sh NAME=VALUE... PROGRAM
# Each NAME the environment does not set is set to VALUE (so that
# KX4_FUZZ_CASES=1000 ./run soak is a short soak), then PROGRAM runs under
# Wine as every test program does. Its report comes at once as it ends,
# under a heading, so that programs side by side do not mix theirs: what it
# tried and found, without GoogleTest's lines and Wine's chatter but with
# anything Wine's heap checks said; all of it when the program failed.
set -u
while [ $# -gt 0 ] && [[ $1 == *=* ]]; do
  name=${1%%=*}
  [ -n "${!name:-}" ] || export "$1"
  shift
done
program=$1
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
"$(dirname "$0")/../../tools/wine_run.sh" "$@" >"$raw" 2>&1
rc=$?
arch=$(basename "$(dirname "$(dirname "$program")")")
heading="== soak: $(basename "$program" .exe) ($arch)${KX4_READ_WAYS_SHARD:+, shard $KX4_READ_WAYS_SHARD}"
if [ $rc = 0 ]; then
  chatter='^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:(err|fixme|warn):'
  report=$(tr -d '\r' <"$raw" | awk -v chatter="$chatter" '!/^\[/ && !/^$/ && ($0 !~ chatter || /:heap/)')
else
  heading="$heading: exit status $rc"
  report=$(tr -d '\r' <"$raw")
fi
printf '%s\n%s\n' "$heading" "$report"
exit $rc
