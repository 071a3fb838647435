#!/usr/bin/env bash
# A Windows build may import only DLLs that every Windows from 7 on ships:
# no D3DX (a separate, deprecated runtime), no compiler runtime.
#   windows_imports.sh EXE...
# Prints each program's imports; fails naming any DLL outside the list, and
# when one of the DLLs the program needs (d3d9, user32, gdi32, winmm) is
# missing from them.
set -uo pipefail
allowed=(d3d9.dll user32.dll gdi32.dll winmm.dll kernel32.dll msvcrt.dll)
needed=(d3d9.dll user32.dll gdi32.dll winmm.dll)
status=0
for exe in "$@"; do
  # objdump of the x86_64 target reads i386 images too.
  headers=$(x86_64-w64-mingw32-objdump -p "$exe") || { echo "$exe: not a PE image" >&2; status=1; continue; }
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u)
  [[ -n $imports ]] || { echo "$exe: imports no DLL at all" >&2; status=1; continue; }
  echo "$exe imports: $(tr '\n' ' ' <<<"$imports")"
  for dll in $imports; do
    [[ " ${allowed[*]} " == *" $dll "* ]] ||
      { echo "$exe imports $dll, which Windows does not ship (allowed: ${allowed[*]})" >&2; status=1; }
  done
  for dll in "${needed[@]}"; do
    grep -qx "$dll" <<<"$imports" || { echo "$exe does not import $dll" >&2; status=1; }
  done
done
exit $status
