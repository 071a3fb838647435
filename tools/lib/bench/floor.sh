#!/usr/bin/env bash
# The page against its floor: for each browser named, the demo page's frames
# per second beside those of a bare replay of the page's own WebGL2 calls
# (bench/web/floor/), in the same browser and the same run; then the native
# demo's under Xvfb (bench/demo/demo_probe), unless SKIP_NATIVE=1.
#   tools/bench.sh floor [BROWSER...]     chromium (default), firefox
#   DEMO_SECONDS (10), ROUNDS (3), FLOOR_FRAMES (120), BUILD_DIR (build-bench), WEB_BUILD_DIR (build-web)
set -euo pipefail
bench_native=1
[[ -z "${SKIP_NATIVE:-}" ]] || bench_native=0
# shellcheck source=SCRIPTDIR/page_builds.sh
source "$(dirname "$0")/page_builds.sh"

browsers=("$@")
[[ ${#browsers[@]} -gt 0 ]] || browsers=(chromium)
for name in "${browsers[@]}"; do
  BROWSER=$name node "$root/bench/web/floor/bench_floor.js" "$web" "$name" "$seconds" "${ROUNDS:-3}"
done
if [[ -z "${SKIP_NATIVE:-}" ]]; then
  echo "load average before native: $(cut -d' ' -f1-3 /proc/loadavg)"
  probe=$(cd "$native" && "$native/bench/demo_probe" "$seconds")
  echo "native under Xvfb: $(sed -n 's/^frames_per_second_overall=//p' <<<"$probe") frames/s over ${seconds} s" \
    "(load average after: $(cut -d' ' -f1-3 /proc/loadavg)); more in tools/bench.sh demo"
else
  echo "native figures: tools/bench.sh demo (or SKIP_WINE=1 tools/bench.sh demo)"
fi
