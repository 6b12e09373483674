#!/usr/bin/env bash
# The INI a scenario names is the INI the module reads, however its path is
# written: the demo flight, its INI and WAV files in a folder of their own
# (so that the module's default, beside it, holds none of them), flies the
# same whether `ini` is relative, a Unix path, a Windows path (with either
# separator) or one from the drive's root, and its run.json names the same
# file; a path the module would take for another (a network path, one too
# long) is refused naming where it would look; a configuration that is not
# there refuses the run (exit 2, and an ERROR in a suite) naming the path the
# module would look for, and a module that took its default configuration
# though one was named fails the run (exit 2). A scenario that begins with a
# UTF-8 byte-order mark flies; `check` says of an INI that begins with one
# that Windows reads the mark into its first section's line.
#   ini_paths_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/aircraft" "$work/conf"
cp "$top/examples/demo_aircraft/sound.ini" "$top/examples/demo_aircraft/"*.wav "$work/conf/"
win() { winepath -w "$1" 2>/dev/null; }
ini_win=$(win "$work/conf/sound.ini")
fail=0
said=""
# WRITTEN NAME: the demo flight with `ini WRITTEN`, as aircraft/NAME.scn.
scenario() {
  python3 - "$top/examples/demo_aircraft/flight.scn" "$work/aircraft/$2.scn" "$1" <<'EOF'
import sys
text = open(sys.argv[1]).read()
assert "\nini sound.ini\n" in text
open(sys.argv[2], "w").write(text.replace("\nini sound.ini\n", "\nini " + sys.argv[3] + "\n", 1))
EOF
}
fly() {  # NAME [OPTIONS...]: what the run of aircraft/NAME.scn said, then "exit N"
  local name=$1; shift
  said=$(wine "$host" run --scenario "$(win "$work/aircraft/$name.scn")" --no-device --host-clock --quiet "$@" 2>&1 |
           tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
expect() {  # WHAT PATTERN
  echo "$said" | grep -Fq -- "$2" && return 0
  echo "FAILED: $1: no line holding '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
json_ini() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ini"])' "$1/run.json" 2>/dev/null; }
met() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(r["met"], r["unmet"])' "$1/run.json" 2>/dev/null; }

# [SECTION] The forms of one path: the same file, the same verdict.
rooted=${ini_win#?:}  # \tmp\...\conf\sound.ini, on the scenario's drive
forms=("../conf/sound.ini" "$work/conf/sound.ini" "$ini_win" "${ini_win//\\//}" "$rooted" "./../conf/../conf/sound.ini")
n=0
for form in "${forms[@]}"; do
  n=$((n + 1))
  scenario "$form" form$n
  fly form$n --out "$(win "$work/out$n")"
  if ! echo "$said" | grep -q '^exit 0$'; then
    echo "FAILED: ini $form: not met:"; echo "$said" | sed 's/^/    /'; fail=1
  fi
  [ "$(json_ini "$work/out$n")" = "$ini_win" ] ||
    { echo "FAILED: ini $form: run.json names '$(json_ini "$work/out$n")', not $ini_win"; fail=1; }
  [ "$(met "$work/out$n")" = "$(met "$work/out1")" ] ||
    { echo "FAILED: ini $form: $(met "$work/out$n") met and unmet, not $(met "$work/out1") as the first"; fail=1; }
  grep -q 'Config File Not Found' "$work/out$n/boxes.txt" && { echo "FAILED: ini $form: the module did not find it"; fail=1; }
done
[ "$(met "$work/out1")" = "36 0" ] || { echo "FAILED: the demo flight is not 36 met: $(met "$work/out1")"; fail=1; }

# [SECTION] Paths the module would take for another file: refused, naming both.
scenario '\\server\share\sound.ini' unc
fly unc
expect "a network path: exit 2" "exit 2"
expect "a network path: where the module would look" \
  "unc.scn:5: ini \\\\server\\share\\sound.ini: given \\\\server\\share\\sound.ini, the module would look for "
long=$(printf 'x%.0s' $(seq 1 250))
scenario "$long/sound.ini" long
fly long
expect "a path too long: exit 2" "exit 2"
expect "a path too long: said" "long.scn:5: ini $long/sound.ini: "
expect "a path too long: the limit" " is longer than the 259 characters the module takes"

# [SECTION] A configuration that is not there, in each form: refused with
# the path the module would look for.
missing_win=${ini_win%sound.ini}nothere.ini
for form in "../conf/nothere.ini" "$work/conf/nothere.ini" "$missing_win"; do
  scenario "$form" missing
  fly missing
  expect "ini $form missing: exit 2" "exit 2"
  expect "ini $form missing: the path" "missing.scn:5: ini $form: no such file: the module would look for $missing_win"
done
# A scenario of no sound expectations is refused by the run itself.
printf 'module kx4_sound.gau\nini ../conf/nothere.ini\nclock host\nat 1s expect SoundIsMuted == 0\n' > "$work/aircraft/plain.scn"
fly plain
expect "a plain scenario's missing ini: exit 2" "exit 2"
expect "a plain scenario's missing ini: the path" "plain.scn:2: ini ../conf/nothere.ini: no such file: the module would look for $missing_win and, not finding it, fly its default configuration"
# A parameter text that names no .ini file: the module's own box says it took its default.
printf 'module kx4_sound.gau\nparams nothere\nclock host\nat 1s expect SoundIsMuted == 0\n' > "$work/aircraft/fallback.scn"
fly fallback
expect "a module that took its default: exit 2" "exit 2"
expect "a module that took its default: said" "fallback.scn:2: params nothere: the module did not read "
expect "a module that took its default: its box" "but its default configuration (its box: \"Config File Not Found: "

# In a suite: an ERROR naming the path; the good scenario beside it met.
mkdir -p "$work/suite"
cp "$work/aircraft/plain.scn" "$work/suite/missing.scn"
sed 's#^ini .*#ini ../conf/sound.ini#' "$work/aircraft/plain.scn" > "$work/suite/good.scn"
said=$(cd "$work" && wine "$host" test suite --out out-suite --junit junit.xml 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "the suite: exit 2" "exit 2"
expect "the suite: the good one met" "met    good.scn"
expect "the suite: the missing one an ERROR" "ERROR  missing.scn"
expect "the suite: the path said" "no such file: the module would look for $missing_win"
[ "$(xmllint --xpath 'count(//testcase[@name="missing.scn"]/error)' "$work/junit.xml" 2>/dev/null)" = 1 ] ||
  { echo "FAILED: the suite's JUnit has no error for missing.scn"; fail=1; }

# [SECTION] Byte-order marks: a scenario flies; check says what Windows does with an INI's.
printf '\xef\xbb\xbf' > "$work/aircraft/bom.scn"
cat "$work/aircraft/form1.scn" >> "$work/aircraft/bom.scn"
fly bom
expect "a scenario with a byte-order mark: flown" "exit 0"
printf '\xef\xbb\xbf[Config]\r\nMaxSounds=1\r\n[Sounds]\r\nSound00=engine.wav\r\n[LVars]\r\nLvar00=bom_engine\r\n' > "$work/conf/bom.ini"
said=$(wine "$host" check "$(win "$work/conf/bom.ini")" --no-device 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
expect "an INI with a byte-order mark: check exits 1" "exit 1"
expect "an INI with a byte-order mark: the finding" "bom.ini:1: error: [Config]: line 1 begins with a UTF-8 byte-order mark: Windows' profile API"

[ $fail = 0 ] && echo "the INI a scenario names is the INI the module reads, in every form, or the run is refused naming the path"
exit $fail
