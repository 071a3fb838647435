#!/usr/bin/env bash
# Keeps every GL dialect difference where a reader of the portable device
# sees it (platform/portable/d3d9/gl_flavour.h): a flavour's ProcAddress
# returns the platform's own address for a name, or its null, and hands out
# no replacement entry points of its own.
#   flavour_entry_points.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: flavour_entry_points.sh SOURCE_DIR}
cd "$root" || exit 2

status=0
fail() { echo "$1"; status=1; }

# definition FILE: ProcAddress's definition in FILE, whitespace collapsed.
definition() {
  awk '
    !found && /^void\* ProcAddress\(const char\* name\)/ && !/;[[:space:]]*$/ { found = 1 }
    found && !done {
      text = text " " $0
      opened += gsub(/\{/, "{"); closed += gsub(/\}/, "}")
      if (opened > 0 && opened == closed) done = 1
    }
    END { gsub(/[[:space:]]+/, " ", text); sub(/^ /, "", text); print text }' "$1"
}

# check FILE LOOKUP: FILE's ProcAddress is a bare call of the platform's LOOKUP.
check() {
  local file=$1 lookup=$2 found
  [[ -f $file ]] || { fail "no $file"; return; }
  found=$(definition "$file")
  [[ $found == "void* ProcAddress(const char* name) { return $lookup(name); }" ]] ||
    fail "$file: ProcAddress is not the platform's own $lookup: ${found:-no definition}"
  # A table of replacements hands out the addresses of the file's own functions.
  if grep -nE 'reinterpret_cast<void\*>\(&' "$file"; then
    fail "$file: hands out the address of one of its own functions"
  fi
}
check platform/desktop/d3d9/gl_flavour_desktop.cpp SDL_GL_GetProcAddress
check platform/web/d3d9/gl_flavour_webgl2.cpp emscripten_webgl_get_proc_address

# Every flavour is one of the two above.
for file in $(find platform -name 'gl_flavour_*.cpp' | sort); do
  case $file in
  platform/desktop/d3d9/gl_flavour_desktop.cpp | platform/web/d3d9/gl_flavour_webgl2.cpp) ;;
  *) fail "$file: a flavour this test does not check" ;;
  esac
done

[[ $status -eq 0 ]] && echo "each flavour's ProcAddress is the platform's own lookup; no replacement entry points"
exit $status
