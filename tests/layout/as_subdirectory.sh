#!/usr/bin/env bash
# Builds the program as a subdirectory of another project: every path in
# the CMake files must be the project's own, not the outermost build's.
#   as_subdirectory.sh SOURCE_DIR WORK_DIR
set -euo pipefail
root=${1:?usage: as_subdirectory.sh SOURCE_DIR WORK_DIR}
work=${2:?usage: as_subdirectory.sh SOURCE_DIR WORK_DIR}
rm -rf "$work"
cmake -S "$root/tests/layout/outer" -B "$work" -G Ninja -DD3D9APP_ROOT="$root" \
  -DCMAKE_BUILD_TYPE=Release >"$work.configure.log" 2>&1 ||
  { cat "$work.configure.log"; echo "configuring as a subdirectory failed"; exit 1; }
cmake --build "$work" -j2 --target Direct3D9App
program=$work/direct3d9app/Direct3D9App
test -x "$program" || { echo "no program at $program"; exit 1; }
test -f "$(dirname "$program")/Resource/particle.bmp" ||
  { echo "Resource/ was not copied beside $program"; exit 1; }
echo "built as a subdirectory: $program"
