#!/usr/bin/env bash
# The empty-frame benchmark under Xvfb: ms per frame of the shell's default
# frame through the layer and of plain OpenGL clearing and swapping the same
# size of window, and the layer's overhead over each plain variant.
#   tools/bench.sh empty_frame            (BUILD_DIR, REPETITIONS, MIN_TIME to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
repetitions=${REPETITIONS:-5}
min_time=${MIN_TIME:-2}

cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" --target bench_empty_frame >/dev/null
out="$build/empty_frame.json"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Both windows side by side: the screen must hold 2 x 800 pixels.
XVFB_SCREEN=1664x640x24 "$root/tools/lib/with_xvfb.sh" "$build/bench/bench_empty_frame" \
  --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=console --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>"$build/empty_frame.log"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$out" "$load_before" "$load_after" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
median = {b["run_name"]: b["real_time"] for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
cpu = {b["run_name"]: b["cpu_time"] for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
def name(prefix):
    return next(k for k in median if k.startswith(prefix))
layer = name("LayerEmptyFrame")
print(f"{'frame':<34}{'ms/frame':>10}{'CPU ms':>9}{'frames/s':>10}")
for key in sorted(median, key=lambda k: (not k.startswith("Layer"), k)):
    print(f"{key.split('/process_time')[0]:<34}{median[key]:>10.3f}{cpu[key]:>9.3f}{1000 / median[key]:>10.1f}")
for plain in ("PlainGLEmptyFrame", "PlainGLBlitFrame/1"):
    p = median[name(plain)]
    print(f"layer overhead over {plain}: {100 * (median[layer] - p) / p:+.1f} %")
print(f"medians of {data['benchmarks'][0]['repetitions']} interleaved repetitions; "
      f"load average before {sys.argv[2]}, after {sys.argv[3]}; {data['context']['num_cpus']} CPUs")
PY
