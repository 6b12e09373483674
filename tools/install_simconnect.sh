#!/usr/bin/env bash
# Installs the stand-in SimConnect.dll of the 32-bit build into the Wine
# prefix as the side-by-side assembly the sound module's manifest names:
#   tools/install_simconnect.sh BUILD_DIR            install (or refresh)
#   tools/install_simconnect.sh BUILD_DIR --remove   uninstall
# The prefix is the one tools/wine_env.sh picks.
set -euo pipefail
build=${1:?usage: install_simconnect.sh BUILD_DIR [--remove]}
. "$(dirname "$0")/wine_env.sh"
prefix=$WINEPREFIX
dll=$build/i686/bin/SimConnect.dll
name=x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61259.0_none_deadbeef
winsxs=$prefix/drive_c/windows/winsxs
manifest=$winsxs/manifests/$name.manifest
folder=$winsxs/$name

if [ "${2:-}" = --remove ]; then
  rm -rf "$folder" "$manifest"
  exit 0
fi
[ -d "$prefix/drive_c" ] || { echo "install_simconnect: no Wine prefix at $prefix" >&2; exit 1; }
[ -f "$dll" ] || { echo "install_simconnect: $dll is not built" >&2; exit 1; }
mkdir -p "$winsxs/manifests" "$folder"
cp "$dll" "$folder/SimConnect.dll"
cat > "$manifest" <<'XML'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Microsoft.FlightSimulator.SimConnect" version="10.0.61259.0" processorArchitecture="x86" publicKeyToken="67c7c14424d61b5b"/>
  <file name="SimConnect.dll"/>
</assembly>
XML
