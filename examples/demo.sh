#!/usr/bin/env bash
# The demo: the stand-in simulator loads kx4_sound.gau, runs a few hundred
# frames with its real timer and prints what the module did.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
bin=$build/i686/bin
cd "$here"
echo "== kx4_sound.gau in panelhost (simulator version 10.0.61259.0)"
wine "$bin/panelhost.exe" run "$bin/kx4_sound.gau" --params 'demo_sound.ini' --frames 300 --frame-ms 20

bin64=$build/x86_64/bin
echo
echo "== Tarnwing.dll in panelhost (64-bit): G-meter, battery top-up, engine auto-start"
wine "$bin64/panelhost.exe" run "$bin64/Tarnwing.dll" --host-clock --script tarnwing_demo.txt \
  --watch kx4_gmeter --watch kx4_fuelselector
