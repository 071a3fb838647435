#!/usr/bin/env bash
# The whole demo, measured: the game scene through the real layer under Xvfb
# for a fixed time (bench/demo/demo_probe), then the Windows build of the same
# probe under Wine in the same X session, then the scene's own CPU time per
# frame on the recording device (bench_demo_frame).
#   tools/bench.sh demo                 DEMO_SECONDS (10), SKIP_WINE=1, PERF=1 (adds a perf profile)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
linux=${BUILD_DIR:-$root/build-bench}
windows=${WIN_BUILD_DIR:-$root/build-win64-bench}
seconds=${DEMO_SECONDS:-10}

if [[ -z "${BENCH_INSIDE_XVFB:-}" ]]; then
  cmake -S "$root" --preset bench -B "$linux" >/dev/null
  cmake --build "$linux" --target Direct3D9App demo_probe bench_demo_frame >/dev/null
  if [[ -z "${SKIP_WINE:-}" ]]; then
    cmake -S "$root" --preset win64-bench -B "$windows" >/dev/null
    cmake --build "$windows" --target Direct3D9App demo_probe >/dev/null
  fi
  exec env BENCH_INSIDE_XVFB=1 "$root/tools/lib/with_xvfb.sh" "$0" "$@"
fi

results=$(mktemp -d)

# run_probe LABEL DIR COMMAND...: runs the probe from DIR (which holds Resource/)
# and adds launch-to-first-frame, peak memory, CPU time and the load average.
run_probe() {
  local label=$1 dir=$2
  shift 2
  local out="$results/$label.txt"
  echo "load_before=$(cut -d' ' -f1-3 /proc/loadavg)" >"$out"
  local launched
  launched=$(date +%s%3N)
  (cd "$dir" && /usr/bin/time -f "maxrss_kb=%M
user_s=%U
sys_s=%S" -o "$results/$label.time" "$@" >>"$out")
  cat "$results/$label.time" >>"$out"
  echo "launched_unix_ms=$launched" >>"$out"
  echo "load_after=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$out"
}

run_probe linux "$linux" "$linux/bench/demo_probe" "$seconds"
if [[ -n "${PERF:-}" ]]; then
  # Samples of the probe's own threads (llvmpipe's included); the X server's
  # work for each swap is in Xvfb's process and not in this profile.
  (cd "$linux" && perf record -q -F 999 -o "$results/perf.data" "$linux/bench/demo_probe" "$seconds" >/dev/null 2>&1)
  perf report -i "$results/perf.data" --no-children --sort dso,sym -g none 2>/dev/null >"$results/perf_sym.txt"
fi
if [[ -z "${SKIP_WINE:-}" ]]; then
  export WINEPREFIX=${WINEPREFIX:-$windows/wineprefix}
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  run_probe wine "$windows" wine "$windows/bench/demo_probe.exe" "$seconds"
  wineserver -w
fi
"$linux/bench/bench_demo_frame" --benchmark_min_time=1 --benchmark_format=json \
  --benchmark_out="$results/frame.json" >/dev/null 2>&1

python3 - "$results" <<'PY'
import json, os, sys
d = sys.argv[1]
def read(label):
    path = os.path.join(d, label + ".txt")
    if not os.path.exists(path):
        return None
    return dict(line.split("=", 1) for line in open(path).read().splitlines() if "=" in line)
runs = [(label, r) for label, r in (("Linux native", read("linux")), ("Wine (x86_64 build)", read("wine"))) if r]
rows = [
    ("frames/s, counter windows: median (min-max)",
     lambda r: f"{float(r['counter_median']):.1f} ({float(r['counter_min']):.1f}-{float(r['counter_max']):.1f})"),
    ("frames/s, all frames after the first", lambda r: r["frames_per_second_overall"]),
    ("ms per frame inside RenderFrame", lambda r: r["render_frame_ms"]),
    ("ms per frame in the loop around it", lambda r: r["outside_render_frame_ms"]),
    ("launch to first presented frame, ms",
     lambda r: str(int(r["first_present_unix_ms"]) - int(r["launched_unix_ms"]))),
    ("main() to first presented frame, ms", lambda r: r["main_to_first_present_ms"]),
    ("  of which InitD3D + Setup, ms", lambda r: r["setup_ms"]),
    ("process CPU per frame (all threads), ms",
     lambda r: f"{1000 * (float(r['user_s']) + float(r['sys_s'])) / max(1, int(r['frames'])):.2f}"),
    ("peak memory (max RSS), MiB", lambda r: f"{int(r['maxrss_kb']) / 1024:.1f}"),
    ("frames in the run", lambda r: r["frames"]),
    ("load average before / after", lambda r: f"{r['load_before'].split()[0]} / {r['load_after'].split()[0]}"),
]
print(f"{'':<44}" + "".join(f"{label:>22}" for label, _ in runs))
for name, get in rows:
    print(f"{name:<44}" + "".join(f"{get(r):>22}" for _, r in runs))
for label, r in runs:
    print(f"{label} counter windows: {r['counter_windows']}")
frame = json.load(open(os.path.join(d, "frame.json")))
print("The scene's own work per frame on the recording device (CPU time, no drawing):")
for b in frame["benchmarks"]:
    print(f"  {b['name']:<24}{b['cpu_time']:>9.1f} {b['time_unit']}")
perf = os.path.join(d, "perf_sym.txt")
if os.path.exists(perf):
    import re
    groups = {}
    top = []
    for line in open(perf):
        m = re.match(r"\s*([\d.]+)%\s+(\S+(?: tid \d+)?)\s+\[(.)\]\s+(.*)", line)
        if not m:
            continue
        share, dso, _, sym = float(m.group(1)), m.group(2), m.group(3), m.group(4).strip()
        if dso.startswith("demo_probe"):
            if sym.startswith("platform::") or sym.startswith("D3DX") or "Direct3D" in sym:
                group = "our layer (platform/portable, platform/desktop)"
            else:
                group = "the system's own code (app, scene, particles, text)"
        elif dso.startswith("[JIT]") or "swrast" in dso or "gallium" in dso or "LLVM" in dso:
            group = "Mesa llvmpipe (JIT shaders, rasteriser)"
        elif "kernel" in dso:
            group = "kernel"
        elif any(k in dso for k in ("SDL", "X11", "xcb", "EGL", "GLX", "GLdispatch", "OpenGL")):
            group = "SDL2, X11, GL dispatch"
        else:
            group = "C/C++ runtime and other libraries"
        groups[group] = groups.get(group, 0.0) + share
        if dso.startswith("demo_probe"):
            top.append((share, sym))
    print("perf profile of the Linux run (samples of the probe's threads):")
    for group, share in sorted(groups.items(), key=lambda g: -g[1]):
        print(f"  {share:6.2f} %  {group}")
    print("  top symbols of the program itself:")
    for share, sym in sorted(top, reverse=True)[:8]:
        print(f"  {share:6.2f} %  {sym[:90]}")
PY
rm -rf "$results"
