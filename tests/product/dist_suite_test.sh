#!/usr/bin/env bash
# dist's panelhost runs the example aircraft's suite as a builder's machine
# or build server would: `panelhost test example_aircraft --junit FILE` in a
# brand-new Wine prefix, with the 32-bit program and with the 64-bit one;
# each scenario met (the 64-bit module's in its own width, Tarnwing's in the
# 64-bit program both times), the JUnit file and index.html written, the
# scenario failing on purpose left out; INSTALL.md's check from the
# program's folder, every sound preloaded by the module beside the program
# (also where the run goes on in a copy of the program, as under Wine on a
# machine without a sound card); INSTALL.md's commands for Linux run as
# written in each width's folder; and the suite from a folder named outside
# the ANSI code page.
#   dist_suite_test.sh SOURCE BUILD
set -u
top=$1 build=$2
. "$top/tests/support/fresh_dist.sh" "$top" "$build"
fail=0
for width in 32-bit 64-bit; do
  said=$(cd "$dist" && wine "panelhost/$width/panelhost.exe" test example_aircraft --out "out-$width" \
           --junit "junit-$width.xml" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  for line in '^met +flight\.scn ' '^met +recorded_flight\.scn ' '^met +systems\.scn ' \
              '^3 scenarios: 3 met, 0 unmet, 0 did not read or run' \
              '^left out .*_fails_on_purpose\.scn' '^exit 0$'; do
    echo "$said" | grep -Eq "$line" || { echo "FAILED: $width: no line matching '$line'"; fail=1; }
  done
  for file in "junit-$width.xml" "out-$width/index.html" "out-$width/flight/report.html"; do
    [ -s "$dist/$file" ] || { echo "FAILED: $width: no $file"; fail=1; }
  done
  [ $fail = 0 ] || echo "$said"
  checked=$(cd "$dist/panelhost/$width" && wine panelhost.exe check '..\..\example_aircraft\sound.ini' 2>&1 |
              tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  for line in '^module .*kx4_sound\.gau: 5 of 5 sounds preloaded' '^0 errors' '^exit 0$'; do
    echo "$checked" | grep -Eq "$line" || { echo "FAILED: $width check: no line matching '$line'"; echo "$checked"; fail=1; }
  done
done
# The same aircraft in a folder whose name is outside the ANSI code page and
# holds spaces, its runs in another such: flown alike, JUnit valid UTF-8.
cp -r "$dist/example_aircraft" "$dist/самолёт ütf8 é"
for width in 32-bit 64-bit; do
  said=$(cd "$dist" && wine "panelhost/$width/panelhost.exe" test "самолёт ütf8 é" --out "вывод $width" \
           --junit "junit-names-$width.xml" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
  for line in '^met +flight\.scn ' '^met +systems\.scn ' '^index: вывод [0-9]+-bit/index\.html$' '^exit 0$'; do
    echo "$said" | grep -Eq "$line" || { echo "FAILED: $width, names: no line matching '$line'"; echo "$said"; fail=1; }
  done
  xmllint --noout "$dist/junit-names-$width.xml" || { echo "FAILED: $width: the JUnit of the names is not valid XML"; fail=1; }
  [ -s "$dist/вывод $width/flight/report.html" ] || { echo "FAILED: $width: no report.html under the names"; fail=1; }
done
# INSTALL.md's commands for Linux, as written, in each width's folder (its
# prefix in a home of the test's own, made by the first command).
block=$(awk '/^### On Linux, under Wine/ { on = 1 } on && /^```/ { n++; next } on && n == 1 { print } n == 2 { exit }' \
          "$dist/INSTALL.md")
[ -n "$block" ] || { echo "FAILED: INSTALL.md shows no commands for Linux"; fail=1; }
mkdir -p "$work/home"
for width in 32-bit 64-bit; do
  said=$(cd "$dist/panelhost/$width" && env -u WINEPREFIX HOME="$work/home" bash -e -c "$block" 2>&1 | tr -d '\r';
         echo "exit ${PIPESTATUS[0]}")
  for line in '^0 errors, 0 warnings$' '^expectations: [0-9]+ met, 0 unmet$' '^3 scenarios: 3 met, 0 unmet' '^exit 0$'; do
    echo "$said" | grep -Eq "$line" || { echo "FAILED: INSTALL.md's commands in $width: no line matching '$line'"; fail=1; }
  done
  [ -s "$dist/panelhost/$width/result/report.html" ] && [ -s "$dist/panelhost/$width/junit.xml" ] ||
    { echo "FAILED: INSTALL.md's commands in $width left no result/report.html or junit.xml"; fail=1; }
  [ $fail = 0 ] || echo "$said"
done
(export WINEPREFIX=$work/home/.wine-kx4; wineserver -k 2>/dev/null)
[ $fail = 0 ] && echo "dist's panelhost flies the example aircraft's suite (also from a folder named in another script)" \
  "and checks its INI in a fresh prefix, both widths, and INSTALL.md's commands for Linux work as written"
exit $fail
