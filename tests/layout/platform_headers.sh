#!/usr/bin/env bash
# Keeps the house in order: what every platform shares (platform/portable)
# includes no platform library's header, and the system's own code neither
# includes one nor asks which platform it is built for.
#   platform_headers.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: platform_headers.sh SOURCE_DIR}
cd "$root" || exit 2

library='#[[:space:]]*include[[:space:]]*[<"](SDL|emscripten|ft2build\.h|freetype/|fontconfig/|windows\.h|mmsystem\.h|d3d9\.h|d3dx9\.h)'
asks='(_WIN32|__EMSCRIPTEN__|__linux__|__APPLE__|_MSC_VER)'
sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) | sort; }

status=0
if found=$(sources platform/portable | xargs grep -nE "$library"); then
  echo "platform/portable includes a platform library's header:"; echo "$found"; status=1
fi
if found=$(sources app scene particles text | xargs grep -nE "$library|$asks"); then
  echo "the system's own code names a platform:"; echo "$found"; status=1
fi
[[ $status -eq 0 ]] && echo "platform/portable and the system's code name no platform ($(sources platform/portable app scene particles text | wc -l) files)"
exit $status
