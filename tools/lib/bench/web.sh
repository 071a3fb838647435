#!/usr/bin/env bash
# The page beside the native program, in one run on this machine: frames per
# second of the demo in headless Chromium (WebGL2 on SwiftShader), or with
# BROWSER=firefox in Firefox ESR (WebGL2 on Mesa llvmpipe), for each
# way the message loop can give the browser its turn, the page's time from
# the start of loading to its first frame, and the native demo's frames per
# second under Xvfb (bench/demo/demo_probe, Mesa llvmpipe).
#   tools/bench.sh web      DEMO_SECONDS (10), ROUNDS (3), BUILD_DIR (build-bench), WEB_BUILD_DIR (build-web)
set -euo pipefail
# shellcheck source=SCRIPTDIR/page_builds.sh
source "$(dirname "$0")/page_builds.sh"

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
probe=$(cd "$native" && "$native/bench/demo_probe" "$seconds")
value() { sed -n "s/^$1=//p" <<<"$probe"; }
echo "native under Xvfb: $(value frames_per_second_overall) frames/s over ${seconds} s" \
  "(counter median $(value counter_median)), first frame $(value main_to_first_present_ms) ms after main" \
  "(load average after: $(cut -d' ' -f1-3 /proc/loadavg))"
node "$root/bench/web/bench_page.js" "$web" "$seconds" "${ROUNDS:-3}"
