#!/usr/bin/env bash
# Builds the demo and runs it from the build directory, which holds Resource/.
# With no display it runs the demo under Xvfb for a few seconds, saves a
# screenshot, presses Escape and says what it saw.
#   run.sh web   builds the page (build-web/) and serves it on 127.0.0.1; with
#                no display it shows the page in headless Chromium instead, or
#                in headless Firefox ESR under Xvfb with BROWSER=firefox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

if [[ "${1:-}" == web ]]; then
  exec "$root/tools/lib/run_web.sh"
fi

"$root/tools/lib/deps.sh" run
cmake -S "$root" --preset run >/dev/null
cmake --build "$build" --target Direct3D9App counter_glyphs

if [[ -n "${DISPLAY:-}" ]] && xdotool getdisplaygeometry >/dev/null 2>&1 || [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
  cd "$build"
  exec ./Direct3D9App
fi

echo "No display found: running the demo under Xvfb."
exec "$root/tools/lib/with_xvfb.sh" "$root/tools/lib/headless_demo.sh" "$build" "${DEMO_SECONDS:-5}"
