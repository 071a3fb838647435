#!/usr/bin/env bash
# The demo in a web page: builds build-web/ (index.html, the .js and .wasm,
# Resource/particle.bmp preloaded) and serves it on 127.0.0.1 on a free port.
# With a display it opens the page in the default browser and serves until
# interrupted. Without one it shows the page in headless Chromium for
# DEMO_SECONDS (5), saves build-web/screenshot.png, presses Escape and prints
# the frame rate the page showed (read back from the picture by
# tools/read_counter.sh) and the exit
# code the page reports.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-web"

"$root/tools/deps.sh" web
"$root/tools/web/install.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target Direct3D9App counter_glyphs

if [[ -n "${DISPLAY:-}" ]] && xdotool getdisplaygeometry >/dev/null 2>&1 || [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec node "$root/tools/web/run_page.js" serve "$build" --open
fi

echo "No display found: showing the page in headless Chromium."
shot="$build/screenshot.png"
status=0
node "$root/tools/web/run_page.js" shot "$build" "${DEMO_SECONDS:-5}" "$shot" || status=$?
# The counter read back exactly with the glyphs the page's own face draws.
fps=""
if node "$root/tools/web/counter_glyphs.js" "$build" "$build/counter_glyphs.txt"; then
  fps=$("$root/tools/read_counter.sh" --glyphs "$build/counter_glyphs.txt" "$shot") || fps=""
fi
echo "Frame rate shown: ${fps:-(could not be read)} frames per second"
exit "$status"
