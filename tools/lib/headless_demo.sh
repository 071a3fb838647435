#!/usr/bin/env bash
# Runs inside an X server without a screen of its own (Xvfb): starts the demo,
# lets it run, saves a screenshot, presses Escape, reads back the frame rate
# that the demo drew in its top-left corner (tools/lib/read_counter.sh).
#   headless_demo.sh BUILD_DIR SECONDS
set -uo pipefail
build=$(readlink -f "$1")
lib=$(dirname "$(readlink -f "$0")")
seconds=${2:-5}
shot="$build/screenshot.png"

cd "$build"
./Direct3D9App &
pid=$!
if ! window=$(/usr/bin/python3 "$lib/x11_wait_window.py" --pid "$pid" Direct3D9App 10) || [[ -z "$window" ]]; then
  echo "The demo's window did not appear." >&2
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
fi
sleep "$seconds"
import -window root -crop 800x600+0+0 +repage "$shot"
"$lib/x11_key.sh" "$window" Escape
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "The demo did not end on Escape." >&2
  kill "$pid"
fi
wait "$pid"
status=$?

# The counter read back exactly with the glyphs this build's font path draws.
fps=""
if "$build/tools/counter/counter_glyphs" "$build/counter_glyphs.txt"; then
  fps=$("$lib/read_counter.sh" --glyphs "$build/counter_glyphs.txt" "$shot") || fps=""
fi
echo "The demo ran for ${seconds} s under Xvfb."
echo "Screenshot: $shot"
echo "Frame rate shown: ${fps:-(could not be read)} frames per second"
echo "Exit code after Escape: $status"
exit "$status"
