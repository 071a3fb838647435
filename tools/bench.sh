#!/usr/bin/env bash
# Runs one benchmark; each builds what it needs (CMakePresets.json) and
# prints its figures. With no NAME, lists them.
#   bench.sh NAME [ARGS...]
# The benchmarks live in tools/lib/bench/NAME.sh; docs/performance.md has
# their figures and the variables each takes (DEMO_SECONDS, ROUNDS, ...).
set -euo pipefail
dir=$(cd "$(dirname "$0")/lib/bench" && pwd)

list() {
  cat <<'END'
usage: tools/bench.sh NAME [ARGS...]; NAME is one of:
  demo         the whole demo under Xvfb, then its Windows build under Wine (SKIP_WINE=1, PERF=1, DEMO_SECONDS)
  empty_frame  the shell's empty frame through the layer against plain OpenGL (REPETITIONS, MIN_TIME)
  floor        the page against a replay of its own WebGL2 calls [BROWSER...] (DEMO_SECONDS, ROUNDS)
  web          the page in headless Chromium (BROWSER=firefox) against the native demo (DEMO_SECONDS, ROUNDS)
END
}

if [[ $# -eq 0 ]]; then
  list
  exit 0
fi
name=$1
shift
if [[ ! "$name" =~ ^[a-z_]+$ || ! -f "$dir/$name.sh" ]]; then
  echo "bench.sh: no benchmark named '$name'" >&2
  list >&2
  exit 2
fi
exec "$dir/$name.sh" "$@"
