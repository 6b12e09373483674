#!/usr/bin/env bash
# panelhost test --shard I/N over a folder of scenarios (some in subfolders,
# one left out by its _): for N of 1 to 4, the shards together fly every
# scenario exactly once, each in the shard of FNV-1a of its path under the
# folder ('/' separated) mod N, as docs/scenarios.md says, on either width;
# a scenario added moves no other (-j2 written glued); each shard's summary,
# JUnit (valid, its name and a property saying the shard) and index are its
# own; the shards' JUnit files merged as docs/scenarios.md says hold every
# testcase once; a shard with no scenario says so and leaves an empty JUnit,
# exit 0.
#   suite_shard_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
bad() { echo "FAILED: $*"; fail=1; }

names="alpha.scn beta.scn gamma.scn delta.scn epsilon.scn zeta.scn eta.scn theta.scn sub/iota.scn sub/kappa.scn
sub/deeper/lambda.scn sub/deeper/mu.scn"
scenario() { mkdir -p "fleet/$(dirname "$1")"; printf 'module kx4_sound.gau\nat 0.1s expect SoundIsMuted == 0\n' > "fleet/$1"; }
for name in $names _left_out.scn; do scenario "$name"; done

fnv1a() {  # TEXT: its FNV-1a, 32 bits
  local text=$1 hash=2166136261 i byte
  for ((i = 0; i < ${#text}; i++)); do
    printf -v byte '%d' "'${text:i:1}"
    hash=$(( ((hash ^ byte) * 16777619) & 0xFFFFFFFF ))
  done
  echo $hash
}
said=""
shard() {  # I N [options]: what that shard said, then "exit N"
  said=$(wine "$host" test fleet --shard "$1/$2" -j4 --out "out-$1-$2" --junit "junit-$1-$2.xml" "${@:3}" 2>&1 |
         tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
flown() { echo "$said" | sed -nE 's/^met +([^ ]+) .*/\1/p'; }

for n in 1 2 3 4; do
  all=""
  for i in $(seq 1 $n); do
    shard $i $n
    echo "$said" | grep -q '^exit 0$' || bad "shard $i/$n: not exit 0:"$'\n'"$said"
    for name in $(flown); do
      want=$(( $(fnv1a "$name") % n + 1 ))
      [ $want = $i ] || bad "$name flown in shard $i/$n, not in shard $want/$n (FNV-1a of its path mod $n, plus 1)"
    done
    all+="$(flown)"$'\n'
    count=$(flown | grep -c .)
    if [ $n -gt 1 ]; then
      echo "$said" | grep -q "^panelhost test: shard $i/$n: $count of the suite's 12 scenarios, 4 at once" ||
        bad "shard $i/$n: its first line:"$'\n'"$said"
      [ "$count" = 0 ] || echo "$said" | grep -qE "^$count scenarios? of shard $i/$n: $count met" ||
        bad "shard $i/$n: its summary:"$'\n'"$said"
      [ "$(xmllint --xpath 'string(/testsuites/@name)' "junit-$i-$n.xml")" = "panelhost test, shard $i/$n" ] ||
        bad "shard $i/$n: JUnit's testsuites name"
      [ "$count" = 0 ] || [ "$(xmllint --xpath "count(//testsuite/properties/property[@name='shard'][@value='$i/$n'])" "junit-$i-$n.xml")" = 1 ] ||
        bad "shard $i/$n: JUnit's testsuite has no shard property"
      grep -q "<p id=summary>$count scenarios\? of shard $i/$n:" "out-$i-$n/index.html" || bad "shard $i/$n: index.html does not say its shard"
    fi
    [ "$(xmllint --xpath 'count(//testcase)' "junit-$i-$n.xml")" = "$count" ] || bad "shard $i/$n: JUnit has not its $count testcases"
    xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" "junit-$i-$n.xml" 2>/dev/null ||
      bad "shard $i/$n: junit-$i-$n.xml is not valid JUnit XML"
    left=$(echo "$said" | grep -c '^left out .*_left_out\.scn')
    [ $(( $(fnv1a _left_out.scn) % n + 1 )) = $i ] && want=1 || want=0
    [ "$left" = $want ] || bad "shard $i/$n: the left-out scenario named $left times, not $want"
  done
  [ "$(echo "$all" | grep . | sort)" = "$(echo "$names" | tr ' ' '\n' | grep . | sort)" ] ||
    bad "$n shards do not fly every scenario once:"$'\n'"$(echo "$all" | grep . | sort | uniq -c)"
done

# The shards' JUnit files merged as docs/scenarios.md shows: every testcase once.
{ echo '<?xml version="1.0" encoding="UTF-8"?>'; echo '<testsuites name="panelhost test">'
  sed -n '/<testsuite /,/<\/testsuite>/p' junit-*-4.xml; echo '</testsuites>'; } > junit.xml
xmllint --noout --schema "$top/tests/panel_host/cli/suite/junit.xsd" junit.xml 2>/dev/null || bad "the merged junit.xml is not valid JUnit XML"
[ "$(xmllint --xpath '//testcase/@name' junit.xml | sed -E 's/.*"(.*)"/\1/' | sort)" = "$(echo "$names" | tr ' ' '\n' | grep . | sort)" ] ||
  bad "the merged junit.xml does not hold every scenario once"

# A scenario added moves no other: the same shards, and the new one in its own.
scenario sub/nu.scn
for i in 1 2 3; do
  said=$(wine "$host" test fleet --shard $i/3 -j2 --out out-again 2>&1 | tr -d '\r')
  echo "$said" | grep -q "^panelhost test: shard $i/3: .*, 2 at once" || bad "-j2 glued is not 2 at once:"$'\n'"$said"
  now=$(flown | grep -vx 'sub/nu.scn')
  before=$(sed -nE 's/.*<testcase name="([^"]*)".*/\1/p' "junit-$i-3.xml")
  [ "$before" = "$now" ] || bad "adding sub/nu.scn moved scenarios of shard $i/3:"$'\n'"$before"$'\n'"now"$'\n'"$now"
done
rm fleet/sub/nu.scn

# A shard with nothing in it: said, exit 0, an empty JUnit for the CI's report.
rm -rf fleet && scenario alpha.scn
empty=$(( $(fnv1a alpha.scn) % 2 + 1 == 1 ? 2 : 1 ))
shard $empty 2
echo "$said" | grep -q '^exit 0$' || bad "an empty shard: not exit 0"
echo "$said" | grep -q "^panelhost test: no scenario in shard $empty/2 (the suite's 1 are in the other shards)$" ||
  bad "an empty shard: not said:"$'\n'"$said"
[ "$(xmllint --xpath 'count(//testcase)' "junit-$empty-2.xml")" = 0 ] || bad "an empty shard: its JUnit is not empty"
# A folder with no scenario at all stays an error, sharded or not.
rm fleet/alpha.scn
shard 1 2
echo "$said" | grep -q '^exit 2$' && echo "$said" | grep -q 'no scenario (\*\.scn) found' || bad "no scenario at all:"$'\n'"$said"

[ $fail = 0 ] && echo "panelhost test --shard: 1 to 4 shards fly every scenario once, by FNV-1a of its path; stable when one is added; JUnit per shard, merged; an empty shard said"
exit $fail
