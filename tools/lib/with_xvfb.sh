#!/usr/bin/env bash
# Runs a command inside a fresh Xvfb and stops the server afterwards.
#   with_xvfb.sh COMMAND [ARGS...]      (XVFB_SCREEN sets the screen, default 1024x768x24)
# The server picks a free display itself and names it once it accepts
# connections, so parallel or back-to-back runs never race for a display.
# -noreset: by default the server resets whenever its last client leaves and
# refuses connections while it does, so a program starting just as a polling
# client (xwininfo, xdotool) disconnects would find no display.
set -u
exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp -noreset -screen 0 "${XVFB_SCREEN:-1024x768x24}" 2>/dev/null)
server=$!
if ! read -r -t 30 number <&3 || [[ -z "$number" ]]; then
  echo "with_xvfb: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
for _ in $(seq 50); do
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
exit "$status"
