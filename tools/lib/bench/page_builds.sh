# shellcheck shell=bash
# What the page benchmarks (floor, web) do first, sourced: the page tools'
# Node packages, the page's build and the native probe's, each configured
# from its preset and built two jobs at a time, then the caller again inside
# a fresh Xvfb. Sets root, native, web and seconds.
#   BUILD_DIR (build-bench), WEB_BUILD_DIR (build-web), DEMO_SECONDS (10);
#   bench_native=0 before sourcing: no native build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
native=${BUILD_DIR:-$root/build-bench}
web=${WEB_BUILD_DIR:-$root/build-web}
seconds=${DEMO_SECONDS:-10}

if [[ -z "${BENCH_INSIDE_XVFB:-}" ]]; then
  "$root/tools/lib/web/install.sh"
  cmake -S "$root" --preset web -B "$web" >/dev/null
  cmake --build "$web" -j2 --target Direct3D9App >/dev/null
  if [[ ${bench_native:-1} == 1 ]]; then
    cmake -S "$root" --preset bench -B "$native" >/dev/null
    # Direct3D9App copies Resource/ beside the programs, where the probe runs.
    cmake --build "$native" -j2 --target Direct3D9App demo_probe >/dev/null
  fi
  exec env BENCH_INSIDE_XVFB=1 "$root/tools/lib/with_xvfb.sh" "$0" "$@"
fi
