#!/usr/bin/env bash
# Makes the folder an aircraft's installer takes the kx4 gauges from:
#   tools/make_dist.sh BUILD DIST
#   DIST/modules/32-bit/   kx4_sound.gau                 for 32-bit simulators (FSX ...)
#   DIST/modules/64-bit/   Tarnwing.dll, kx4_sound.gau    for 64-bit simulators (Prepar3D v4 ...)
#                          (kx4_sound.gau once the 64-bit build makes it)
#   DIST/panelhost/32-bit/ panelhost.exe (any simulator version: a scenario's `host`
#                          line), kx4_sound.gau and our stand-in SimConnect.dll beside it
#   DIST/panelhost/64-bit/ panelhost.exe, Tarnwing.dll, kx4_sound.gau and our stand-in
#                          SimConnect.dll beside it
#                          (the stand-in is for trying the modules in panelhost, never for a simulator)
#   DIST/example_aircraft/ the demo aircraft: sound.ini, WAV files, scenarios
#   DIST/INSTALL.md, DIST/sound-ini.md, DIST/scenarios.md, DIST/studio.md (and its picture),
#   DIST/run.schema.json (what run.json holds)
#   DIST/third_party/      the notices of the libraries built into panelhost
#                          (its command line, JSON, PNG, the studio's server)
set -euo pipefail
build=$(cd "$1" && pwd)
dist=$2
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dist"
mkdir -p "$dist/modules/32-bit" "$dist/modules/64-bit" "$dist/panelhost/32-bit" "$dist/panelhost/64-bit" \
         "$dist/example_aircraft"
need() { [ -f "$1" ] || { echo "dist: $1 is not built" >&2; exit 1; }; }
for f in "$build/i686/bin/kx4_sound.gau" "$build/x86_64/bin/Tarnwing.dll"; do need "$f"; done

cp "$build/i686/bin/kx4_sound.gau" "$dist/modules/32-bit/"
cp "$build/x86_64/bin/Tarnwing.dll" "$dist/modules/64-bit/"
# The 64-bit sound module has a build of its own; it is packaged once it exists.
if [ -f "$build/x86_64/bin/kx4_sound.gau" ]; then
  cp "$build/x86_64/bin/kx4_sound.gau" "$dist/modules/64-bit/"
else
  echo "dist: no 64-bit kx4_sound.gau in $build/x86_64/bin yet: modules/64-bit holds Tarnwing.dll only" >&2
fi

for arch in i686 x86_64; do
  width=32-bit; [ $arch = x86_64 ] && width=64-bit
  need "$build/$arch/bin/panelhost.exe"
  need "$build/$arch/bin/SimConnect.dll"
  cp "$build/$arch/bin/panelhost.exe" "$build/$arch/bin/SimConnect.dll" "$dist/panelhost/$width/"
  cp "$dist/modules/$width"/* "$dist/panelhost/$width/"
done

cp "$top/examples/demo_aircraft"/* "$dist/example_aircraft/"
cp "$top/docs/INSTALL.md" "$dist/INSTALL.md"
cp "$top/docs/sound-ini.md" "$top/docs/scenarios.md" "$top/docs/studio.md" "$top/docs/studio.png" "$dist/"
# What a run's run.json holds, for a builder's own tools (scenarios.md names it).
cp "$top/panel_host/cli/report/run.schema.json" "$dist/"
# panelhost carries these header-only libraries compiled in; their licences
# ask for their notices to go with the program. The modules carry none.
mkdir -p "$dist/third_party"
for package in libcli11-dev nlohmann-json3-dev libstb-dev libasio-dev libwebsocketpp-dev; do
  notice=/usr/share/doc/$package/copyright
  [ -f "$notice" ] || { echo "dist: no $notice: the $package package's notice" >&2; exit 1; }
  cp "$notice" "$dist/third_party/$package.copyright"
done
echo "dist: $(cd "$dist" && pwd)"
(cd "$dist" && find . -type f | sort | sed 's/^\.\//   /')
