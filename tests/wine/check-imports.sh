#!/usr/bin/env bash
# check-imports.sh BUILD_DIR: every exe of the Windows build imports system DLLs only, so that
# each is one file that runs on a bare Windows (the build links -static).
set -euo pipefail
objdump=${DLV_MINGW_OBJDUMP:-x86_64-w64-mingw32-objdump}
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|comctl32|comdlg32|ole32|oleaut32|setupapi|ws2_32|msvcrt|ntdll|uxtheme|version|winmm|shlwapi)\.dll$'
count=0
failed=0
while IFS= read -r -d '' exe; do
  count=$((count + 1))
  while read -r dll; do
    if ! grep -qiE "$system_dlls" <<<"$dll"; then
      echo "FAILED: $exe imports $dll" >&2
      failed=1
    fi
  done < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$1" -path "$1/wine-*prefix" -prune -o -name '*.exe' -print0)
[ "$count" -gt 0 ] || { echo "FAILED: no exe in $1" >&2; exit 1; }
[ "$failed" -eq 0 ] && echo "$count exes, system DLLs only"
exit "$failed"
