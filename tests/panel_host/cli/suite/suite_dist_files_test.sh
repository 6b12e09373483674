#!/usr/bin/env bash
# dist's panelhost in a brand-new Wine prefix, as a builder on Linux runs it,
# both widths: the example aircraft's flight with its `ini` given as a Unix
# path flies met (the module reads that file), a scenario whose INI is not
# there is an ERROR naming the path the module would look for, and `--out .`
# in the aircraft's folder is refused with every file of it unchanged.
#   suite_dist_files_test.sh SOURCE BUILD
set -u
top=$1 build=$2
. "$top/tests/support/fresh_dist.sh" "$top" "$build"
fail=0
said=""
expect() {  # WHAT PATTERN
  echo "$said" | grep -Eq -- "$2" && return 0
  echo "FAILED: $1: no line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
plane=$work/myplane
cp -r "$dist/example_aircraft" "$plane"
rm "$plane/_fails_on_purpose.scn"
sed -i "s#^ini sound.ini\$#ini $plane/sound.ini#" "$plane/flight.scn"
grep -q "^ini /" "$plane/flight.scn" || { echo "FAILED: the flight names no Unix path"; exit 1; }
printf 'module kx4_sound.gau\nini nothere.ini\nclock host\nat 1s expect SoundIsMuted == 0\n' > "$plane/missing.scn"
missing_win=$(winepath -w "$plane/nothere.ini" 2>/dev/null)
sums() { (cd "$plane" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
for width in 32-bit 64-bit; do
  program=$dist/panelhost/$width/panelhost.exe
  said=$(cd "$work" && wine "$program" test myplane --out "out-$width" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  expect "$width: the flight of a Unix path met" '^met +flight\.scn '
  expect "$width: the systems flight met" '^met +systems\.scn '
  expect "$width: a missing INI an ERROR" '^ERROR +missing\.scn '
  expect "$width: its path said" "missing\.scn:2: ini nothere\.ini: no such file: the module would look for ${missing_win//\\/\\\\}"
  expect "$width: exit 2" '^exit 2$'
  before=$(sums)
  said=$(cd "$plane" && wine "$program" test --out . 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  expect "$width: --out . refused" "^panelhost test: the out folder \. is refused: it holds files that are not a suite's"
  expect "$width: --out . exit 2" '^exit 2$'
  [ "$before" = "$(sums)" ] || { echo "FAILED: $width: --out . changed the aircraft's files"; fail=1; }
done
[ $fail = 0 ] && echo "dist's panelhost in a fresh prefix: a Unix ini path flies, a missing INI is an ERROR with its path, --out . is refused"
exit $fail
