#!/usr/bin/env bash
# A gauge module must load inside a simulator: the right machine, exactly the
# exports ImportTable and Linkage, and imports of Windows' own DLLs only.
set -u
objdump=$1 file=$2 machine=$3
allowed=' kernel32.dll user32.dll winmm.dll dsound.dll version.dll shlwapi.dll psapi.dll advapi32.dll gdi32.dll ole32.dll msvcrt.dll ntdll.dll '
dump=$("$objdump" -p "$file") || { echo "cannot read $file"; exit 1; }
fail=0
printf "%s\n" "$dump" | grep -q "file format $machine\$" || { echo "machine is not $machine"; fail=1; }
for dll in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
  case "$allowed" in *" $dll "*) echo "imports $dll: ok" ;; *) echo "imports $dll: not a Windows DLL"; fail=1 ;; esac
done
exports=$(printf '%s\n' "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF} t&&/^[ \t]*$/{t=0}' | sort | tr '\n' ' ')
echo "exports: $exports"
[ "$exports" = "ImportTable Linkage " ] || { echo "exports must be exactly ImportTable and Linkage"; fail=1; }
[ $fail = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
