#!/usr/bin/env bash
# Runs the demo for a while and samples its resident memory once a second.
#   soak.sh PROGRAM SECONDS [MARGIN_KB|off] [CSV]
# Inside an X server (it starts Xvfb itself when DISPLAY is unset). After
# SECONDS it presses Escape and expects exit code 0 and no sanitizer report.
# It fails when the resident size at the end exceeds the size seen at 10 s
# by more than MARGIN_KB (default 4096), i.e. when memory keeps growing
# after warm-up; "off" skips that check (sanitizer builds hold freed memory
# in quarantine, so their resident size says little).
set -uo pipefail
program=$(readlink -f "$1")
seconds=${2:-30}
margin_kb=${3:-4096}
csv=${4:-}
warmup=10
lib=$(dirname "$(readlink -f "$0")")

if [[ -z "${DISPLAY:-}" && -z "${SOAK_INSIDE_XVFB:-}" ]]; then
  exec env SOAK_INSIDE_XVFB=1 "$lib/with_xvfb.sh" "$0" "$@"
fi

fail() { echo "soak: FAIL: $*" >&2; exit 1; }

cd "$(dirname "$program")" || fail "no program directory"
"$program" 2>/tmp/soak.$$.stderr &
pid=$!
trap 'kill -9 "$pid" 2>/dev/null; rm -f /tmp/soak.$$.stderr' EXIT
window=$(/usr/bin/python3 "$lib/x11_wait_window.py" --pid "$pid" Direct3D9App 30)
[[ -n "$window" ]] || fail "no window appeared: $(cat /tmp/soak.$$.stderr)"

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null; }
[[ -n "$csv" ]] && echo "second,rss_kb" >"$csv"
at_warmup="" peak=0 first=""
for ((t = 1; t <= seconds; t++)); do
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "the demo ended by itself after $t s"
  now=$(rss)
  [[ -n "$now" ]] || fail "could not read the resident size"
  [[ -z "$first" ]] && first=$now
  ((t == warmup)) && at_warmup=$now
  ((now > peak)) && peak=$now
  [[ -n "$csv" ]] && echo "$t,$now" >>"$csv"
done
last=$now
"$lib/x11_key.sh" "$window" Escape
# Up to 30 s: a sanitizer build checks for leaks at exit.
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the demo did not end on Escape"
wait "$pid"
status=$?

echo "soak: ${seconds} s; resident KiB at 1 s: $first, at ${warmup} s: ${at_warmup:-n/a}, peak: $peak, end: $last"
if [[ $status -ne 0 ]] || grep -qE 'runtime error|Sanitizer' /tmp/soak.$$.stderr; then
  tail -n 60 /tmp/soak.$$.stderr >&2
  fail "exit code $status, or a sanitizer report"
fi
if [[ -n "$at_warmup" && "$margin_kb" != off ]]; then
  growth=$((last - at_warmup))
  echo "soak: growth after ${warmup} s: $growth KiB (allowed $margin_kb KiB)"
  ((growth <= margin_kb)) || fail "resident memory grew by $growth KiB after warm-up"
fi
echo "soak: PASS"
