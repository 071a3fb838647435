#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one.
#   fuzz.sh [SECONDS|-runs=N]     default: 60 seconds per target
# The seed corpora live in tests/fuzz/corpus/; what a run discovers goes to
# build-fuzz/tests/fuzz/corpus/, crashes to build-fuzz/tests/fuzz/findings/.
# Memory: no single allocation above 300 MB, no more than 1 GB resident (the
# texture loader refuses more than 2^26 texels before decoding).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=${FUZZ_BUILD:-build-fuzz}
limit=${1:-60}
if [[ "$limit" == -runs=* ]]; then budget=("$limit"); else budget=(-max_total_time="$limit"); fi

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target texture_loader_fuzz draw_string_fuzz -j2

out=$build/tests/fuzz
mkdir -p "$out/findings"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for pair in texture_loader_fuzz:texture draw_string_fuzz:text; do
  target=${pair%%:*}
  corpus=${pair##*:}
  mkdir -p "$out/corpus/$corpus"
  echo "== $target (${budget[*]})"
  status=0
  "$out/$target" "${budget[@]}" -rss_limit_mb=1024 -malloc_limit_mb=300 -print_final_stats=1 \
    -artifact_prefix="$out/findings/$target-" "$out/corpus/$corpus" "tests/fuzz/corpus/$corpus" \
    >"$out/$target.log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)|runtime error' "$out/$target.log" || true
  [[ $status -eq 0 ]] || { tail -n 40 "$out/$target.log" >&2; echo "$target found a fault: see $out/findings/" >&2; exit 1; }
done
