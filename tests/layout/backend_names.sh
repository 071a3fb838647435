#!/usr/bin/env bash
# Keeps a backend's files named for what they run on, so a reader always
# knows which room they stand in: the desktop's window and GDI files start
# with sdl_, x11_ or freetype_, the browser's with html5_ or canvas2d_; the
# roles the portable seams ask for have the same stem on both; no backend
# file name repeats elsewhere in platform/; and only tests and the layer's
# own hook definitions include test_access.h, never the system's code.
#   backend_names.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: backend_names.sh SOURCE_DIR}
cd "$root" || exit 2

status=0
fail() { echo "$1"; status=1; }

# name_prefixes FOLDER REGEX: every source file in FOLDER matches REGEX.
name_prefixes() {
  local folder=$1 pattern=$2 file
  for file in "$folder"/*.cpp "$folder"/*.h; do
    [[ -e $file ]] || continue
    [[ $(basename "$file") =~ $pattern ]] || fail "$file: not named for its platform ($pattern)"
  done
}
name_prefixes platform/desktop/window '^(sdl|x11)_'
name_prefixes platform/desktop/gdi '^freetype_'
name_prefixes platform/web/window '^html5_'
name_prefixes platform/web/gdi '^canvas2d_'

# Every role of the window and font-face seams, under one stem on both.
for role in window/%_windows.cpp window/%_events.cpp window/%_clock.cpp window/%_message_box.cpp \
  window/%_main.cpp window/%_native_window.h gdi/%_font_face.cpp; do
  desktop=platform/desktop/${role/\%/sdl}
  [[ $role == gdi/* ]] && desktop=platform/desktop/${role/\%/freetype}
  web=platform/web/${role/\%/html5}
  [[ $role == gdi/* ]] && web=platform/web/${role/\%/canvas2d}
  [[ -f $desktop ]] || fail "no $desktop"
  [[ -f $web ]] || fail "no $web"
done

# A backend's file name is found once in platform/.
repeats=$(find platform -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%f\n' | sort | uniq -d)
for name in $repeats; do
  if found=$(find platform/desktop platform/web -name "$name" | head -1) && [[ -n $found ]]; then
    fail "$name is in more than one folder of platform/: $(find platform -name "$name" | tr '\n' ' ')"
  fi
done

if found=$(find app scene particles text -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  xargs -0 grep -ln 'test_access\.h'); then
  fail "the system's code includes the layer's test hooks: $found"
fi

if [[ $status -eq 0 ]]; then
  echo "backends named for their platforms ($(find platform/desktop platform/web -type f \( -name '*.cpp' -o -name '*.h' \) | wc -l) files); test hooks in test_access.h only"
fi
exit $status
