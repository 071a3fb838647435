#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/, runs every test there (unit, pixel, end-to-end, hostile),
# then runs the real demo for DEMO_SECONDS (default 20) under Xvfb: any
# sanitizer report, or an exit code other than 0, fails the run.
# Leaks inside system libraries are listed in tools/lib/lsan.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=${SANITIZE_BUILD:-build-asan}

# intercept_tls_get_addr=0: Mesa's drivers reach dynamic TLS through TLS
# descriptors, and the interceptor then records ranges from a garbage
# argument; LeakSanitizer's tracer crashed scanning them (signal 11), in
# some processes only, depending on their memory layout.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tools/lib/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake --preset asan -B "$build" >/dev/null
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2
tools/lib/soak.sh "$build/Direct3D9App" "${DEMO_SECONDS:-20}" off
