#!/usr/bin/env bash
# panelhost check as a builder meets it from dist, in a brand-new Wine
# prefix, with the 32-bit program and with the 64-bit one (each goes on in a
# quiet copy of itself in the temporary folder): without a module named, the
# kx4_sound.gau beside the program preloads the sounds; a module named
# without a folder from the aircraft's folder is that same one; a module
# Windows will not load (a DLL it needs is missing) is said in words, under
# its name; a finding carries the INI's file and line.
#   check_dist_test.sh SOURCE BUILD
set -u
top=$1 build=$2
. "$top/tests/support/fresh_dist.sh" "$top" "$build"
aircraft=$dist/example_aircraft
# A section the module never reads, at a line known.
cp "$aircraft/sound.ini" "$aircraft/misspelt.ini"
printf '[LVar]\nLvar00=demo_engine\n' >> "$aircraft/misspelt.ini"
misspelt_line=$(( $(wc -l < "$aircraft/sound.ini") + 1 ))
fail=0
said=""
check() {  # WIDTH ARGS...: what check said from the aircraft's folder, then "exit N"
  local width=$1; shift
  said=$(cd "$aircraft" && wine "../panelhost/$width/panelhost.exe" check "$@" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
expect() {  # WIDTH WHAT PATTERN
  echo "$said" | grep -Eq -- "$3" && return 0
  echo "FAILED: $1: $2: no line matching '$3' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
sounds=$(grep -c '^Sound[0-9]*=' "$aircraft/sound.ini")
for width in 32-bit 64-bit; do
  arch=i686; [ $width = 64-bit ] && arch=x86_64
  beside="panelhost\\\\$width\\\\kx4_sound\\.gau: $sounds of $sounds sounds preloaded"
  check $width sound.ini
  expect $width "no module named: the one beside panelhost" "^module  .*$beside"
  expect $width "no module named: no error" '^exit 0$'
  check $width kx4_sound.gau sound.ini
  expect $width "a bare module name: the one beside panelhost" "^module  .*$beside"
  cp "$build/$arch/bin/needs_missing_dll.gau" "$aircraft/"
  check $width needs_missing_dll.gau sound.ini
  expect $width "a module Windows does not load: in words, under its name" \
    '^.*needs_missing_dll\.gau: error: Windows cannot load it: ".+" \(error 126: the file, or a DLL it needs, is missing\)$'
  expect $width "a module Windows does not load: an error" '^exit 1$'
  rm "$aircraft/needs_missing_dll.gau"
  check $width misspelt.ini
  expect $width "a finding with the INI's file and line" \
    "^misspelt\\.ini:$misspelt_line: warning: \\[LVar\\]: the module reads no section of this name, .*the closest it reads is \\[LVars\\]$"
done
[ $fail = 0 ] && echo "dist's panelhost check preloads with the module beside it and says its findings' lines, both widths"
exit $fail
