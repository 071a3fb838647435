#!/usr/bin/env bash
# The demo in a web page: builds build-web/ (index.html, the .js and .wasm,
# Resource/particle.bmp preloaded) and serves it on 127.0.0.1 on a free port.
# With a display it opens the page in the browser BROWSER names (chromium or
# firefox; else the default browser, or Chromium with --no-sandbox as root,
# where Chromium refuses to start without it), says which or why it could
# not, and serves until interrupted. Without
# one it shows the page headless in Chromium, or in Firefox ESR with
# BROWSER=firefox (under Xvfb: Firefox draws WebGL only with an X display),
# for DEMO_SECONDS (5), saves build-web/screenshot.png, presses Escape and
# prints the frame rate the page showed (read back from the picture by
# tools/lib/read_counter.sh with the glyphs that browser draws) and the exit
# code the page reports.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-web"
browser=${BROWSER:-chromium}

if [[ -z "${RUN_WEB_INSIDE_XVFB:-}" ]]; then
  "$root/tools/lib/deps.sh" web
  "$root/tools/lib/web/install.sh"
  cmake -S "$root" --preset web >/dev/null
  cmake --build "$build" --target Direct3D9App counter_glyphs

  if [[ -n "${DISPLAY:-}" ]] && xdotool getdisplaygeometry >/dev/null 2>&1 || [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec node "$root/tools/lib/web/run_page.js" serve "$build" --open
  fi
  if [[ "$browser" == firefox ]]; then
    echo "No display found: showing the page in headless Firefox ESR under Xvfb."
    exec env RUN_WEB_INSIDE_XVFB=1 "$root/tools/lib/with_xvfb.sh" "$0" "$@"
  fi
  echo "No display found: showing the page in headless Chromium."
fi

shot="$build/screenshot.png"
status=0
node "$root/tools/lib/web/run_page.js" shot "$build" "${DEMO_SECONDS:-5}" "$shot" || status=$?
# The counter read back exactly with the glyphs the page's own face draws in
# this browser (each has its own font engine).
glyphs="$build/counter_glyphs.txt"
[[ "$browser" == chromium ]] || glyphs="$build/counter_glyphs-$browser.txt"
fps=""
if node "$root/tools/lib/web/counter_glyphs.js" "$build" "$glyphs"; then
  fps=$("$root/tools/lib/read_counter.sh" --glyphs "$glyphs" "$shot") || fps=""
fi
echo "Frame rate shown: ${fps:-(could not be read)} frames per second"
exit "$status"
