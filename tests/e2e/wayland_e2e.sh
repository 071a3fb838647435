#!/usr/bin/env bash
# The real program on Wayland: under weston, whose X11 backend shows its
# output as one window inside Xvfb (its headless backend has no seat, and
# SDL 2.26 crashes there). Keys typed on weston's X11 window through XTEST go
# to the focused Wayland client. The program sees no X display at all.
#   wayland_e2e.sh CASE PROGRAM TOOLS_DIR [SHOT]
#     scene         draws the scene in a window with its title bar, ends on Escape with 0
#                   (SHOT: where to keep the screenshot)
#     boxes         the missing sprite's two boxes, one after the other, then 0
#     display_lost  weston goes away under the running program
set -uo pipefail
case_name=$1
program=$(readlink -f "$2")
tools=$(readlink -f "$3")
keep_shot=${4:-}
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"

if [[ -z "${WAYLAND_E2E_INSIDE_XVFB:-}" ]]; then
  exec env WAYLAND_E2E_INSIDE_XVFB=1 "$tools/lib/with_xvfb.sh" "$0" "$@"
fi

out=$(mktemp -d)
weston_pid=""
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null; rm -rf "$out"' EXIT

# Sanitizer builds: on Wayland, LeakSanitizer finds fontconfig allocations
# left at exit in some runs, whose stacks end in fontconfig; libdecor's
# cairo plugin draws the title with Pango over fontconfig (a run without the
# plugin left none). They are let through here only; the X11 runs still
# check the program's own use of fontconfig.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]]; then
  { cat "${BASH_REMATCH[1]}"; echo "leak:libfontconfig.so"; } >"$out/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS/"suppressions=${BASH_REMATCH[1]}"/"suppressions=$out/lsan.supp"}
fi

work="$out/work"
mkdir -p "$work/Resource"
cp "$(dirname "$program")/Resource/particle.bmp" "$work/Resource/"

# A weston of our own on this Xvfb, its socket in a runtime directory of our
# own; sets weston_pid and weston_window.
start_weston() {
  runtime="$out/runtime"
  rm -rf "$runtime" && mkdir -m 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --width=1024 --height=768 --socket=wayland-e2e \
    --idle-time=0 --no-config >"$out/weston.log" 2>&1 &
  weston_pid=$!
  # weston names its window only in _NET_WM_NAME; its class is its own.
  weston_window=$(pid=$weston_pid wait_window --class "Weston Compositor" 30) ||
    fail "weston's window never appeared: $(tail -n 5 "$out/weston.log")"
  # Its X window takes the input focus now, before any client maps. Moved
  # later (by the first key press), the X focus change makes weston send the
  # program's surface wl_keyboard.leave with no enter after it, and the key
  # is lost.
  timeout 5 xdotool windowfocus --sync "$weston_window" ||
    fail "could not give weston's window the input focus"
  for _ in $(seq 300); do
    [[ -S "$runtime/wayland-e2e" ]] && return 0
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "weston's socket never appeared: $(tail -n 5 "$out/weston.log")"
}

stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  weston_pid=""
}

start() {
  start_in "$work" env -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=wayland-e2e \
    XDG_RUNTIME_DIR="$runtime" "$@" "$program"
}

shot() { import -window "$weston_window" "$1"; }

# The program's client area (WxH+X+Y): the screen's largest area of pure
# black, the background the demo clears to. The mask of black pixels is
# eroded to drop small black marks elsewhere (weston's panel, shadows), its
# bounding box taken and grown back by the erosion's reach.
client_area() {
  local box
  box=$(convert "$1" -fx 'r + g + b == 0 ? 1 : 0' -threshold 50% -morphology Erode Square:8 -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
  echo "$((BASH_REMATCH[1] + 16))x$((BASH_REMATCH[2] + 16))+$((BASH_REMATCH[3] - 8))+$((BASH_REMATCH[4] - 8))"
}

# Waits until the demo's window shows the scene; sets area. Its own: the
# window is found in weston's picture, not among X11 windows.
wait_for_weston_scene() {
  local w h
  for _ in $(seq 240); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$out/stderr")"
    shot "$out/screen.png"
    area=$(client_area "$out/screen.png")
    if [[ $area =~ ^([0-9]+)x([0-9]+)\+ ]]; then
      w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
      if ((w >= 700 && h >= 500)); then
        convert "$out/screen.png" -crop "$area" +repage "$out/client.png"
        check_scene_picture "$out/client.png" >/dev/null 2>&1 && return 0
      fi
    fi
    sleep 0.5
  done
  fail "the scene never showed under weston (black area '$area'); stderr: $(cat "$out/stderr")"
}

# The title bar and its close box are drawn by the program itself (libdecor
# and its cairo plugin): a dark band above the client area, with the title's
# light letters in its middle and the close box at its right end.
check_title_bar() {
  local w h x y band dark light
  [[ $area =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no client area"
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  ((y >= 20)) || fail "no room for a title bar above the client area $area"
  band="${w}x20+${x}+$((y - 20))"
  dark=$(convert "$out/screen.png" -crop "$band" +repage -colorspace Gray -threshold 15% -format '%[fx:1-mean]' info:)
  awk -v d="$dark" 'BEGIN { exit !(d > 0.6) }' || fail "no dark title bar above the window (dark share $dark of $band)"
  light=$(convert "$out/screen.png" -crop "$((w / 3))x20+$((x + w / 3))+$((y - 20))" +repage \
    -fx 'r > 0.7 && g > 0.7 && b > 0.7 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
  awk -v n="$light" 'BEGIN { exit !(n > 30) }' || fail "no title in the title bar ($light light pixels)"
  light=$(convert "$out/screen.png" -crop "40x20+$((x + w - 40))+$((y - 20))" +repage \
    -fx 'r > 0.7 && g > 0.7 && b > 0.7 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
  awk -v n="$light" 'BEGIN { exit !(n > 5) }' || fail "no close box at the title bar's right end ($light light pixels)"
  echo "title bar above the client area $area"
}

# The box SDL shows on Wayland is zenity's: its process, a child of the
# program, with the caption and text, and its light dialog on the screen.
box_pid() { pgrep -P "$pid" -x zenity | head -n 1; }
wait_for_box() {
  local caption=$1 text=$2 box args light focused=none
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended waiting for box \"$caption\": $(cat "$out/stderr")"
    box=$(box_pid)
    if [[ -n "$box" ]]; then
      args=$(tr '\0' '\n' <"/proc/$box/cmdline" 2>/dev/null)
      if grep -qxF -- "$caption" <<<"$args" && grep -qxF -- "$text" <<<"$args"; then
        shot "$out/box.png"
        light=$(convert "$out/box.png" -fx 'r > 0.9 && g > 0.9 && b > 0.9 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
        if awk -v n="$light" 'BEGIN { exit !(n > 20000) }'; then
          # Keys go to the window with the keyboard focus, which GTK draws
          # with a dark title (grey in the backdrop): the header bar just
          # above the dialog's light body.
          local body dark
          body=$(convert "$out/box.png" -fx 'r > 0.9 && g > 0.9 && b > 0.9 ? 1 : 0' -threshold 50% \
            -morphology Erode Square:8 -format '%@' info: 2>/dev/null)
          if [[ $body =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[4] >= 44)); then
            dark=$(convert "$out/box.png" -crop "$((BASH_REMATCH[1] + 16))x36+$((BASH_REMATCH[3] - 8))+$((BASH_REMATCH[4] - 44))" \
              +repage -colorspace Gray -fx 'r < 0.3 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
            focused=$dark
            awk -v n="$dark" 'BEGIN { exit !(n > 50) }' && { echo "$box"; return 0; }
          fi
        fi
      fi
    fi
    sleep 0.2
  done
  fail "box \"$caption: $text\" never showed with the keyboard focus (zenity: '$(box_pid)', dark title pixels: $focused); stderr: $(cat "$out/stderr")"
}

case "$case_name" in
scene)
  start_weston
  start
  wait_for_weston_scene
  check_scene_picture "$out/client.png"
  check_title_bar
  [[ -n "$keep_shot" ]] && cp "$out/screen.png" "$keep_shot" && echo "screenshot: $keep_shot"
  press_key "$weston_window" Escape || fail "could not type Escape on weston's window"
  wait_exit "after Escape"
  [[ $status -eq 0 ]] || fail "exit code $status after Escape; stderr: $(cat "$out/stderr")"
  ;;
boxes)
  rm -rf "$work/Resource"
  start_weston
  # A failed start-up leaves its device to the end of the process, by design.
  start ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  expected=("PSystem|D3DXCreateTextureFromFile() - FAILED" "Error|Setup() - FAILED")
  for ((i = 0; i < ${#expected[@]}; i++)); do
    caption=${expected[i]%%|*} text=${expected[i]#*|}
    box=$(wait_for_box "$caption" "$text") || exit 1
    # Modal: while this box is up, no later box has been written.
    seen=$(grep -E ': .*\(\) - FAILED$' "$out/stderr")
    want=$(for ((j = 0; j <= i; j++)); do echo "${expected[j]/|/: }"; done)
    [[ "$seen" == "$want" ]] || fail "with box $((i + 1)) up the boxes so far were: [$seen]"
    echo "box $((i + 1)) up: $caption: $text"
    press_key "$weston_window" Return || fail "could not type Return on weston's window"
    for _ in $(seq 100); do
      kill -0 "$box" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$box" 2>/dev/null && fail "Return did not close box $((i + 1))"
  done
  wait_exit "after both boxes were closed"
  [[ $status -eq 0 ]] || fail "exit code $status after the boxes; stderr: $(cat "$out/stderr")"
  ;;
display_lost)
  # weston ends (SIGTERM) or dies (SIGKILL) under the running program, at
  # a few moments: the end must be the same every time.
  for round in "TERM 0" "KILL 0" "TERM 1" "KILL 1" "TERM 0" "KILL 0"; do
    read -r signal delay <<<"$round"
    start_weston
    start
    wait_for_weston_scene
    sleep "$delay"
    kill -s "$signal" "$weston_pid"
    wait "$weston_pid" 2>/dev/null
    weston_pid=""
    wait_exit "after weston went away"
    check_display_lost "$out/stderr"
    echo "weston ended by SIG$signal ${delay} s after the scene showed: ended with $status and \"$(cat "$out/stderr")\""
  done
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
[[ -n "$weston_pid" ]] && stop_weston
echo "PASS: $case_name"
