#!/usr/bin/env bash
# panelhost check on a machine without any audio device gives the same
# findings as with one (less those of the real module preloading the sounds,
# which needs a device), and says that the device part was not tried.
#   check_without_device_test.sh PANELHOST MODULE FIXTURE_FOLDER
set -u
host=$1 module=$2 fixtures=$3
here=$(cd "$(dirname "$0")/../../.." && pwd)
export WINEPREFIX=${KX4_WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=-all
ini=$(winepath -w "$fixtures/problems.ini" 2>/dev/null)
findings() { grep -E '^(error|warning) ' ; }
with=$("$here/tools/wine_run.sh" "$host" check "$module" "$ini"); with_rc=$?
# No audio driver at all: DirectSound finds no device.
without=$(WINEDLLOVERRIDES='mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d' wine "$host" check "$module" "$ini" 2>/dev/null)
without_rc=$?
fail=0
echo "$with" | grep -q '^device  tried' || { echo "with a device: the device part was not tried"; fail=1; }
echo "$without" | grep -q '^device  not tried: no audio device' || { echo "without a device: no 'not tried' line"; fail=1; }
if ! diff <(echo "$with" | findings | grep -v ': the module shows "') <(echo "$without" | findings); then
  echo "the findings differ"; fail=1
fi
[ "$(echo "$without" | findings | wc -l)" -ge 3 ] || { echo "the fixture's problems were not all found"; fail=1; }
[ $with_rc = 1 ] && [ $without_rc = 1 ] || { echo "exit status $with_rc / $without_rc, not 1 (errors)"; fail=1; }
if [ $fail = 1 ]; then
  echo "--- with a device:"; echo "$with"; echo "--- without:"; echo "$without"
  exit 1
fi
echo "same findings with and without an audio device"
