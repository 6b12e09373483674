#!/usr/bin/env bash
# ./run dist's folder: the modules of each width in their own folder,
# panelhost, the example aircraft and INSTALL.md, whose panel lines name
# module files that are there and gauges those files hold; the notices of
# the libraries built into panelhost.
#   dist_test.sh SOURCE BUILD
set -u
top=$1 build=$2
dist=$(mktemp -d)/dist
trap 'rm -rf "$(dirname "$dist")"' EXIT
bash "$top/tools/make_dist.sh" "$build" "$dist" >/dev/null 2>&1 || { echo "make_dist.sh failed"; exit 1; }
fail=0
need() { [ -f "$dist/$1" ] || { echo "missing: $1"; fail=1; }; }
for f in modules/32-bit/kx4_sound.gau modules/64-bit/Tarnwing.dll panelhost/32-bit/panelhost.exe \
         panelhost/64-bit/panelhost.exe panelhost/32-bit/kx4_sound.gau panelhost/64-bit/Tarnwing.dll \
         panelhost/32-bit/SimConnect.dll panelhost/64-bit/SimConnect.dll \
         example_aircraft/sound.ini example_aircraft/flight.scn example_aircraft/systems.scn \
         INSTALL.md sound-ini.md scenarios.md studio.md studio.png run.schema.json; do
  need "$f"
done
# The notices of the libraries compiled into panelhost go with it.
for package in libcli11-dev nlohmann-json3-dev libstb-dev libasio-dev libwebsocketpp-dev; do
  need "third_party/$package.copyright"
done
grep -q 'MIT' "$dist/third_party/nlohmann-json3-dev.copyright" || { echo "nlohmann's notice holds no licence"; fail=1; }
# The 64-bit sound module goes in once it is built.
if [ -f "$build/x86_64/bin/kx4_sound.gau" ]; then need modules/64-bit/kx4_sound.gau; fi
# One panelhost a width: it stands in for any simulator version itself.
others=$(cd "$dist/panelhost" && ls */*.exe | grep -v '/panelhost.exe$')
[ -z "$others" ] || { echo "more than one program a width: $others"; fail=1; }
# Each module in the folder of its width: PE32 (0x10b) or PE32+ (0x20b).
width() { od -An -j $(( $(od -An -tu4 -j60 -N4 "$1") + 24 )) -N2 -tx2 "$1" | tr -d ' '; }
for f in "$dist"/modules/32-bit/* "$dist"/panelhost/32-bit/*.exe "$dist"/panelhost/32-bit/*.dll; do
  [ "$(width "$f")" = 010b ] || { echo "not 32-bit: $f"; fail=1; }
done
for f in "$dist"/modules/64-bit/* "$dist"/panelhost/64-bit/*.exe "$dist"/panelhost/64-bit/*.dll; do
  [ "$(width "$f")" = 020b ] || { echo "not 64-bit: $f"; fail=1; }
done
# Every WAV the example's INI names is there.
for wav in $(sed -n 's/^Sound[0-9]*=\([^,]*\).*/\1/p' "$dist/example_aircraft/sound.ini" | tr -d '\r'); do
  need "example_aircraft/$wav"
done
# INSTALL.md's panel lines: MODULE!GAUGE names a module file that is there
# and that holds the gauge's name.
lines=$(grep -E '^gauge[0-9]+=' "$dist/INSTALL.md")
[ -n "$lines" ] || { echo "INSTALL.md shows no panel lines"; fail=1; }
while IFS= read -r line; do
  entry=${line#*=}; entry=${entry%%,*}; module=${entry%%!*}; gauge=${entry#*!}
  found=$(find "$dist/modules" -name "$module.gau" -o -name "$module.dll" | head -1)
  if [ -z "$found" ]; then echo "INSTALL.md: $line names no module file in modules/"; fail=1; continue; fi
  grep -qa "$gauge" "$found" || { echo "INSTALL.md: $found holds no gauge $gauge"; fail=1; }
done <<< "$lines"
grep -q 'sound.cfg' "$dist/INSTALL.md" || { echo "INSTALL.md does not say where sound.cfg lives"; fail=1; }
[ $fail = 0 ] && echo "dist holds what INSTALL.md says"
exit $fail
