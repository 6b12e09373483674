#!/usr/bin/env bash
# What `panelhost studio` refuses before it serves anything, through the
# program: a folder of several INI files (it names them and asks for one), a
# folder of none, a path that is not there. Each exits 2 saying why.
#   studio_refusals_test.sh BIN
set -u
bin=$1
export WINEPREFIX=${KX4_WINEPREFIX:-$WINEPREFIX}
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/two" "$work/none"
touch "$work/two/b.ini" "$work/two/a.ini"
fail=0
expect() {  # PATH STATUS TEXT
  local said status
  said=$(wine "$bin/panelhost.exe" studio "$(winepath -w "$1" 2>/dev/null)" --no-device </dev/null 2>&1)
  status=$?
  if [ "$status" != "$2" ] || ! grep -qF -- "$3" <<<"$said"; then
    echo "studio $1: exit $status, said: $said (expected exit $2 and: $3)"
    fail=1
  fi
  if grep -q "open http" <<<"$said"; then echo "studio $1 served a page"; fail=1; fi
}
expect "$work/two" 2 "holds 2 INI files (a.ini, b.ini): name one"
expect "$work/none" 2 "holds no .ini file: name the INI"
expect "$work/missing" 2 "no such file or folder"
[ $fail = 0 ] && echo "every refusal held"
exit $fail
