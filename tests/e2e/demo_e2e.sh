#!/usr/bin/env bash
# End-to-end checks of the real program under Xvfb.
#   demo_e2e.sh CASE PROGRAM TOOLS_DIR [STOP_AT_SEAM]
# The program runs from its own directory, which holds Resource/.
set -uo pipefail
case_name=$1
program=$(readlink -f "$2")
tools=$(readlink -f "$3")
stop_at_seam=${4:+$(readlink -f "$4")}
workdir=$(dirname "$program")
out=$(mktemp -d)
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
wm_pid=""
# Never leave the program (or a window manager) behind, whatever happens to the test.
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid"; rm -rf "$out"' EXIT

# Inside Xvfb: start the program and wait for its window (named $name).
name=Direct3D9App
start_demo() {
  start_in "$workdir" "$program"
  window=$(wait_window "$name" 30) || fail "no window named $name appeared"
}

# One start of the program closed early; it must end with exit code 0.
#   close_run DELAY        the close DELAY seconds after the window is made
#   close_run stop MOMENT  the close while the program is stopped at MOMENT
#                          (stop_at.c: InitD3D, Setup)
close_run() {
  local what
  if [[ $1 == stop ]]; then
    what="at $2"
    # The seam is not built with the sanitizer; it need not come first.
    start_in "$workdir" env E2E_STOP_AT="$2" LD_PRELOAD="$stop_at_seam" \
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$program"
    local state=""
    for _ in $(seq 300); do
      state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)
      [[ $state == T || -z $state ]] && break
      sleep 0.1
    done
    [[ $state == T ]] || fail "the program never reached $2 (state '$state'); stderr: $(cat "$out/stderr")"
    # Stopped, the program names nothing more: the window is there or never.
    window=$(wait_window Direct3D9App 1) || fail "no window named Direct3D9App at $2"
    close_window "$window" || fail "could not send the close request $what"
    kill -CONT "$pid"
  else
    what="$1 s after the window was made"
    start_in "$workdir" "$program"
    window=$(wait_window Direct3D9App 30) || fail "no window named Direct3D9App appeared"
    sleep "$1"
    close_window "$window" || fail "could not send the close request $what"
  fi
  running_after="after a close request $what"
  wait_exit
  [[ $status -eq 0 ]] || fail "exit code $status after a close request $what; stderr: $(cat "$out/stderr")"
  echo "ended with 0 after a close request $what"
}

# Runs a command again and again until it succeeds; fails after SECONDS.
#   wait_until SECONDS COMMAND [ARGS...]
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# A window manager names its check window on the root; the name outlives it.
wm_running() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [[ -n "$id" ]] && xwininfo -id "$id" >/dev/null 2>&1
}
wm_gone() { ! wm_running; }

# Openbox manages the screen from now on, with its own settings or with
# the rc.xml given.
start_openbox() {
  openbox --sm-disable ${1:+--config-file "$1"} >"$out/openbox.log" 2>&1 &
  wm_pid=$!
  wait_until 30 wm_running || fail "openbox did not start: $(cat "$out/openbox.log")"
}

# Fluxbox, with its settings in a home of its own.
start_fluxbox() {
  mkdir -p "$out/home"
  HOME="$out/home" fluxbox >"$out/fluxbox.log" 2>&1 &
  wm_pid=$!
  wait_until 30 wm_running || fail "fluxbox did not start: $(cat "$out/fluxbox.log")"
}

stop_openbox() {
  kill "$wm_pid"
  wait "$wm_pid" 2>/dev/null
  wm_pid=""
  wait_until 30 wm_gone || fail "openbox did not go away"
}

# The client area of $window and the frame the window manager says it gave
# it (_NET_FRAME_EXTENTS): client_* and frame_*, and outer as WxH+X+Y.
measure_window() {
  local info extents
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  client_x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  client_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  client_w=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  client_h=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
  read -r frame_l frame_r frame_t frame_b <<<"$extents"
  [[ -n "$frame_b" ]] || return 1
  outer="$((client_w + frame_l + frame_r))x$((client_h + frame_t + frame_b))+$((client_x - frame_l))+$((client_y - frame_t))"
}
outer_is() { measure_window && [[ $outer == "$1" ]]; }
sizes() { echo "outer $outer, client ${client_w}x${client_h}+${client_x}+${client_y}, frame l r t b = $frame_l $frame_r $frame_t $frame_b"; }

# The client area, scaled back to the back buffer's 800 x 600, shows the scene.
scene_in_client() { scene_in "$out/client.png" "${client_w}x${client_h}+${client_x}+${client_y}"; }

# The colour at X,Y of a picture as R,G,B (0..255).
colour_at() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:; }

state_has() { xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q "$1"; }
shown_again() { ! state_has _NET_WM_STATE_HIDDEN && xwininfo -id "$window" | grep -q 'Map State: IsViewable'; }

# The keyboard, as the window system sees it: keys by X keycode, so that the
# physical key is the same whatever the layout (evdev's: 25 is where US has
# W, 39 S, 66 Caps Lock, 83 keypad 4), typed through XTEST into the focus.
focus_demo() { timeout 5 xdotool windowfocus --sync "$window" || fail "could not give the demo the focus"; }
press() { press_key "$window" "$1"; }

# Orange-red pixels in a region (WxH+X+Y) of a picture, every fourth pixel
# of every fourth row: quick enough to follow a turning camera.
warm_in() {
  convert "$1" -crop "$2" +repage -sample 25% -fx 'r > 0.5 && r > b + 0.3 ? 1 : 0' -format '%[fx:mean*w*h]' info:
}
# The share of a picture's orange-red pixels in its right half.
right_share() {
  local left right
  left=$(warm_in "$1" 400x560+0+40)
  right=$(warm_in "$1" 400x560+400+40)
  awk -v l="$left" -v r="$right" 'BEGIN { printf "%.3f\n", (l + r > 0) ? r / (l + r) : 0.5 }'
}

# Presses a key a tenth of a second at a time, looking at the picture after
# each press, until a measure of it passes a test; fails after 30 s. Sets
# `measured`. Short presses never fly past what the test waits for.
#   hold_until KEYCODE MEASURE TEST WHAT   (TEST is awk on m, the measure)
hold_until() {
  local keycode=$1 measure=$2 test=$3 what=$4 deadline=$((SECONDS + 30))
  while :; do
    xdotool keydown "$keycode"
    sleep 0.1
    xdotool keyup "$keycode"
    shot "$out/held.png"
    measured=$("$measure" "$out/held.png")
    awk -v m="$measured" "BEGIN { exit !($test) }" && break
    ((SECONDS < deadline)) || fail "$what: still $measured after 30 s of presses of key $keycode"
  done
  echo "$what: $measured"
}

# The streams fill the picture for their first seconds; after that the mean
# brightness wanders by about a third at most while nothing moves.
let_streams_fill() { sleep 6; }

# Flies back with the key at S's place until the picture is at most a third
# as bright as it was, then forward with the key at W's until it is back to
# four fifths or more: changes no wandering of the picture makes (20 units
# a second, from 30 units away to about 100 and back).
fly_back_and_forth() {
  local start
  shot "$out/start.png"
  start=$(brightness "$out/start.png")
  hold_until 39 brightness "m < 0.35 * $start" "$1: the key at S's place flew back (brightness from $start)"
  hold_until 25 brightness "m > 0.8 * $start" "$1: the key at W's place flew forward again"
}

inside_xvfb() {
  case "$case_name" in
  escape)
    start_demo
    geometry=$(xdotool getwindowgeometry "$window")
    grep -q 'Position: 0,0' <<<"$geometry" || fail "window not at the top-left corner: $geometry"
    grep -q 'Geometry: 800x600' <<<"$geometry" || fail "window not 800 x 600: $geometry"
    # The background is cleared to black: most of the picture stays dark.
    mostly_dark() {
      dark=$(convert "$1" -colorspace Gray -threshold 10% -format '%[fx:1-mean]' info:)
      awk -v d="$dark" 'BEGIN { exit !(d > 0.5) }'
    }
    wait_for_picture 10 "$out/escape.png" mostly_dark ||
      { mostly_dark "$out/escape.png"; fail "the picture is not mostly black (dark share $dark)"; }
    press_key "$window" Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status after Escape"
    ;;
  close)
    start_demo
    sleep 0.5
    close_window "$window" || fail "could not send the close request"
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status after a close request"
    ;;
  close_early)
    # The close request from the window's first instant on, and while the
    # program is still making its device and its scene.
    [[ -n "$stop_at_seam" ]] || fail "no stop-at seam given"
    for round in 1 2 3; do
      for delay in 0 0.02 0.05 0.1 0.2; do
        close_run "$delay"
      done
      close_run stop InitD3D
      close_run stop Setup
    done
    ;;
  camera)
    # The distance flown is 20 units a second of however long the key stays
    # down, which a loaded machine stretches. Backing away first keeps the
    # camera on the side of the scene where the picture only dims with
    # distance; flying into the scene instead brightens it, then darkens it
    # again once the camera is among and past the sprites.
    # The key is held until the picture shows a little more than the check
    # asks, then let go; the picture is taken once the camera has stopped.
    hold() {
      local key=$1 test=$2 file=$3 until=$((SECONDS + 15)) now
      xdotool keydown --window "$window" "$key"
      while :; do
        shot "$file"
        now=$(brightness "$file")
        awk -v n="$now" "BEGIN { exit !($test) }" && break
        if ((SECONDS >= until)); then
          xdotool keyup --window "$window" "$key"
          fail "after 15 s of $key the mean brightness is $now (at the start $start)"
        fi
      done
      xdotool keyup --window "$window" "$key"
      sleep 0.5
      shot "$file"
    }
    start_demo
    sleep 2
    shot "$out/start.png"
    start=$(brightness "$out/start.png")
    hold s "n < $start / 1.7" "$out/back.png"
    back=$(brightness "$out/back.png")
    hold w "n > 1.7 * $back" "$out/forward.png"
    press_key "$window" Escape
    wait_exit
    forward=$(brightness "$out/forward.png")
    echo "mean brightness at the start: $start, after S: $back, then after W: $forward"
    # Twenty units back make the picture darker (by how much depends on how
    # far the particles have spread), twenty units in much brighter again.
    awk -v s="$start" -v b="$back" 'BEGIN { exit !(b < s) }' ||
      fail "holding S did not take the camera away from the scene ($start -> $back)"
    awk -v b="$back" -v f="$forward" 'BEGIN { exit !(f > 1.5 * b) }' ||
      fail "holding W did not bring the scene closer ($back -> $forward)"
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    ;;
  layout_ru)
    # Russian letters on the letter keys: the keys fly the camera by place.
    setxkbmap ru || fail "setxkbmap ru failed"
    start_demo
    let_streams_fill
    focus_demo
    fly_back_and_forth ru
    press Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    ;;
  layout_switch)
    # Layouts switched while the program runs, both ways: us and ru as two
    # groups, Caps Lock going to ru, a key typed there, and back to us; then
    # the whole keymap replaced by ru's, and by us,ru's again.
    setxkbmap -layout us,ru -option grp:caps_toggle || fail "setxkbmap -layout us,ru failed"
    start_demo
    let_streams_fill
    focus_demo
    press 66
    press 39
    press 66
    fly_back_and_forth "us after a stay in ru"
    setxkbmap -layout ru || fail "setxkbmap -layout ru failed"
    fly_back_and_forth "ru, switched to while running"
    setxkbmap -layout us,ru -option grp:caps_toggle || fail "setxkbmap -layout us,ru failed"
    fly_back_and_forth "us, switched back to"
    press Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    ;;
  keypad)
    # Keypad 4 with NumLock off (as the server starts) is the left arrow:
    # the camera turns left, and the scene moves to the right of the picture.
    start_demo
    let_streams_fill
    focus_demo
    shot "$out/start.png"
    echo "share of the sprites in the right half at the start: $(right_share "$out/start.png")"
    hold_until 83 right_share "m > 0.85" "keypad 4 turned the camera left (share of the sprites in the right half)"
    press Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    ;;
  scene)
    start_demo
    wait_for_scene 30 "$out/scene.png"
    # The counter shows a new rate once a window of at least a second, which
    # a loaded machine stretches, and the world turns: pictures are taken
    # until both show, for up to ten seconds.
    started=$SECONDS
    while :; do
      shot "$out/later.png"
      text_changed=$(pixels_changed "$out/scene.png" "$out/later.png" 120x24+0+0)
      scene_changed=$(pixels_changed "$out/scene.png" "$out/later.png" 800x560+0+40)
      [[ "$text_changed" -gt 0 && "$scene_changed" -gt 1000 ]] && break
      ((SECONDS - started < 10)) || break
      sleep 0.2
    done
    press_key "$window" Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    check_scene_picture "$out/scene.png"
    [[ "$text_changed" -gt 0 ]] || fail "the frame-rate text did not change within 10 s"
    [[ "$scene_changed" -gt 1000 ]] || fail "the picture did not change as the world spins ($scene_changed pixels)"
    echo "$((SECONDS - started)) s later: $text_changed text pixels and $scene_changed scene pixels changed"
    ;;
  clock)
    # The real clock against the wall's, and the world's turn against the
    # clock, read from the running program (gdb) as it presents a frame: by
    # then the frame's turn is applied and the loop's `last` is the clock's
    # reading the frame was timed with. The wall's time is gdb's own, read
    # just before the program's clock.
    start_demo
    sample() {
      timeout 120 gdb -p "$pid" -batch -nx -iex 'set debuginfod enabled off' \
        -ex 'break platform::d3d9::Device::Present' -ex continue \
        -ex 'python import time; print("wall", time.time_ns())' \
        -ex 'printf "clock %u\n", (unsigned int) timeGetTime()' \
        -ex 'printf "angle %.6f\n", CGame::spinAngle' \
        -ex 'frame function CVarnel::RunMessageLoop' -ex 'printf "last %u\n", last' 2>&1 |
        awk '$1 ~ /^(wall|clock|angle|last)$/ && NF == 2 { printf "%s ", $2 } END { print "" }'
    }
    : >"$out/samples"
    for i in 1 2 3 4 5; do
      line=$(sample)
      [[ $(wc -w <<<"$line") -eq 4 ]] || fail "could not read the program's clock and turn (gdb): '$line'"
      echo "$line" >>"$out/samples"
      sleep 1
    done
    press_key "$window" Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    # wall (ns), clock (ms), angle (rad), last (ms) a line. Over the whole
    # run the clock counts the wall's milliseconds (within 2 % and 50 ms,
    # the scheduling between the two readings); from one reading to the
    # next the world turns half a radian per second of the clock's, within
    # 0.02 rad. Together: half a radian per second of the wall's.
    awk '
      function turn(d) { d = d - 2 * pi * int(d / (2 * pi)); return d < 0 ? d + 2 * pi : d }
      function apart(a, b) { d = turn(a - b); return d > pi ? 2 * pi - d : d }
      BEGIN { pi = atan2(0, -1); bad = 0 }
      { wall[NR] = $1 / 1e6; clock[NR] = $2; angle[NR] = $3; last[NR] = $4 }
      NR > 1 {
        byClock = turn(0.0005 * (last[NR] - last[NR - 1])); turned = turn(angle[NR] - angle[NR - 1])
        printf "reading %d: the world turned %.3f rad, %.3f by the clock\n", NR, turned, byClock
        if (apart(turned, byClock) > 0.02) { print "FAIL: not half a radian per second of the clock" > "/dev/stderr"; bad = 1 }
      }
      END {
        elapsedWall = wall[NR] - wall[1]; elapsedClock = clock[NR] - clock[1]
        printf "the clock counted %d ms in %.0f ms of the wall\n", elapsedClock, elapsedWall
        if (elapsedClock < 0.98 * elapsedWall - 50 || elapsedClock > 1.02 * elapsedWall + 50) {
          print "FAIL: the clock does not count the wall'\''s milliseconds" > "/dev/stderr"; bad = 1
        }
        exit bad
      }' "$out/samples" || fail "the clock or the turn is off; readings (wall ns, clock ms, angle, last ms): $(cat "$out/samples")"
    ;;
  openbox_frame)
    # Outer size as CreateWindowExA was given it, frame included; the
    # picture scaled into what the frame leaves; no maximising, no sizing.
    start_openbox
    start_demo
    wait_until 30 outer_is 800x600+0+0 || fail "not 800x600+0+0 with its frame: $(sizes)"
    ((frame_l + frame_r > 0 && frame_t + frame_b > 0)) || fail "openbox gave the window no frame: $(sizes)"
    echo "$(sizes)"
    xprop -id "$window" _NET_WM_NAME WM_NAME | tee "$out/names"
    [[ $(grep -c '= "Direct3D9App"$' "$out/names") -eq 2 ]] || fail "the window is not named Direct3D9App"
    wait_until 60 scene_in_client || { check_scene_picture "$out/client.png"; check_quadrants "$out/client.png"; }
    check_scene_picture "$out/client.png"
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
    echo "$actions"
    grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "openbox offers no close"
    grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions" || fail "openbox offers no minimise"
    ! grep -q '_NET_WM_ACTION_MAXIMIZE\|_NET_WM_ACTION_RESIZE' <<<"$actions" || fail "openbox offers to maximise or size"
    # What the style allows, as the Motif hints tell it to any window manager
    # (openbox offers close whatever they say): functions and decorations
    # flagged; move, minimise and close; border, title, menu and minimise.
    motif=$(xprop -id "$window" _MOTIF_WM_HINTS)
    echo "$motif"
    [[ $motif == *"= 0x3, 0x2c, 0x3a, 0x0, 0x0" ]] || fail "Motif hints not those of the window's style: $motif"
    # Requests to maximise and to size, then one openbox grants: once that
    # shows, the two before it have been dealt with.
    wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || fail "wmctrl could not ask to maximise"
    xdotool windowsize "$window" 1000 700
    wmctrl -i -r "$window" -b add,above || fail "wmctrl could not ask to keep the window above"
    wait_until 30 state_has _NET_WM_STATE_ABOVE || fail "openbox never dealt with the requests"
    ! state_has _NET_WM_STATE_MAXIMIZED || fail "the window was maximised"
    outer_is 800x600+0+0 || fail "the window changed size: $(sizes)"
    echo "after the maximise and size requests: $(sizes)"
    # Minimised and restored as before, at its size.
    xdotool windowminimize "$window" || fail "xdotool could not ask to minimise"
    wait_until 30 state_has _NET_WM_STATE_HIDDEN || fail "openbox did not minimise the window"
    wmctrl -i -a "$window" || fail "wmctrl could not ask to restore"
    wait_until 30 shown_again || fail "openbox did not restore the window"
    wait_until 30 outer_is 800x600+0+0 || fail "restored at another size: $(sizes)"
    wait_until 60 scene_in_client || fail "no scene in the client area after restoring"
    echo "minimised and restored, the scene drawn again: $(sizes)"
    press_key "$window" Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    ;;
  openbox_scaling)
    # The program is the four quarters (quadrants.cpp): red, green / blue,
    # white. Scaled, they meet at the middle of the client area; drawn
    # unscaled they would meet half the frame's height off it, cut at the
    # top or the bottom.
    name=Quadrants
    start_openbox
    start_demo
    wait_until 30 outer_is 800x600+0+0 || fail "not 800x600+0+0 with its frame: $(sizes)"
    echo "$(sizes)"
    ((frame_t + frame_b >= 10)) || fail "the frame is too thin to tell scaled from cut: $(sizes)"
    mid_x=$((client_w / 2))
    mid_y=$((client_h / 2))
    quarter_x=$((client_w / 4))
    quarter_y=$((client_h / 4))
    far_x=$((client_w * 3 / 4))
    # Where the quarters should be, and where an unscaled picture would put
    # the other colour.
    probes=("1 1 255,0,0" "$((client_w - 2)) 1 0,255,0" "1 $((client_h - 2)) 0,0,255"
      "$((client_w - 2)) $((client_h - 2)) 255,255,255"
      "$quarter_x $((mid_y - 4)) 255,0,0" "$quarter_x $((mid_y + 4)) 0,0,255"
      "$far_x $((mid_y - 4)) 0,255,0" "$far_x $((mid_y + 4)) 255,255,255"
      "$((mid_x - 4)) $quarter_y 255,0,0" "$((mid_x + 4)) $quarter_y 0,255,0")
    quarters_shown() {
      local probe x y want
      import -window root -crop "${client_w}x${client_h}+${client_x}+${client_y}" +repage "$out/client.png" || return 1
      for probe in "${probes[@]}"; do
        read -r x y want <<<"$probe"
        [[ $(colour_at "$out/client.png" "$x" "$y") == "$want" ]] || return 1
      done
    }
    if ! wait_until 30 quarters_shown; then
      for probe in "${probes[@]}"; do
        read -r x y want <<<"$probe"
        echo "at $x,$y: $(colour_at "$out/client.png" "$x" "$y"), wanted $want"
      done
      fail "the back buffer is not scaled into the client area: $(sizes)"
    fi
    echo "the four quarters meet at the middle of the ${client_w}x${client_h} client area"
    press_key "$window" Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    ;;
  fluxbox_no_maximise)
    # Fluxbox maximises on request whatever the window says it allows; the
    # window then goes back to its size by itself.
    start_fluxbox
    start_demo
    wait_until 30 outer_is 800x600+0+0 || fail "not 800x600+0+0 with its frame: $(sizes)"
    wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || fail "wmctrl could not ask to maximise"
    wmctrl -i -r "$window" -b add,above || fail "wmctrl could not ask to keep the window above"
    wait_until 30 state_has _NET_WM_STATE_ABOVE || fail "fluxbox never dealt with the requests"
    state_has _NET_WM_STATE_MAXIMIZED && echo "fluxbox maximised the window"
    wait_until 30 bash -c "! xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED" ||
      fail "the window stayed maximised: $(sizes)"
    wait_until 30 outer_is 800x600+0+0 || fail "the window did not go back to its size: $(sizes)"
    echo "back to its size: $(sizes)"
    press_key "$window" Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
    ;;
  openbox_close_box)
    start_openbox
    start_demo
    wait_until 30 outer_is 800x600+0+0 || fail "not 800x600+0+0 with its frame: $(sizes)"
    # Openbox's close button is the title bar's last, a square as high as
    # the title bar less its padding.
    x=$((client_x + client_w - frame_t / 2))
    y=$((client_y - frame_t / 2))
    xdotool mousemove "$x" "$y" click 1
    running_after="after a click on the close box at $x,$y"
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status after the close box; stderr: $(cat "$out/stderr")"
    echo "ended with 0 after a click on the close box at $x,$y"
    ;;
  openbox_alt_f4)
    # Openbox's own Alt+F4, then an openbox that leaves Alt+F4 to the window.
    sed '/<keybind key="A-F4">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$out/rc.xml"
    ! grep -q 'A-F4' "$out/rc.xml" || fail "could not take Alt+F4 out of openbox's settings"
    for config in "" "$out/rc.xml"; do
      start_openbox "$config"
      start_demo
      wait_until 30 outer_is 800x600+0+0 || fail "not 800x600+0+0 with its frame: $(sizes)"
      press_key "$window" alt+F4
      running_after="after Alt+F4 (openbox settings: ${config:-its own})"
      wait_exit
      [[ $status -eq 0 ]] || fail "exit code $status $running_after; stderr: $(cat "$out/stderr")"
      echo "ended with 0 $running_after"
      stop_openbox
    done
    ;;
  alt_f4)
    # No window manager: nothing but the window itself answers Alt+F4.
    ! wm_running || fail "a window manager is running"
    start_demo
    press_key "$window" alt+F4
    running_after="after Alt+F4 with no window manager"
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status $running_after; stderr: $(cat "$out/stderr")"
    echo "ended with 0 $running_after"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
  esac
  echo "PASS: $case_name"
}

if [[ "$case_name" == nodisplay ]]; then
  # SDL_VIDEODRIVER unset, and set but empty, which means the same.
  for driver in unset empty; do
    if [[ $driver == unset ]]; then
      (cd "$workdir" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$program") 2>"$out/stderr"
    else
      (cd "$workdir" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 20 "$program") 2>"$out/stderr"
    fi
    status=$?
    cat "$out/stderr"
    [[ $status -eq 0 ]] || fail "exit code $status without a display, SDL_VIDEODRIVER $driver"
    grep -q 'CreateWindow() - FAILED' "$out/stderr" || fail "no CreateWindow box, SDL_VIDEODRIVER $driver"
    first=$(grep -n 'CreateWindow() - FAILED' "$out/stderr" | head -n 1 | cut -d: -f1)
    second=$(grep -n 'InitD3D() - FAILED' "$out/stderr" | head -n 1 | cut -d: -f1)
    [[ -n "$second" && "$second" -gt "$first" ]] || fail "InitD3D box missing or out of order, SDL_VIDEODRIVER $driver"
  done
  echo "PASS: nodisplay"
  exit 0
fi

if [[ "$case_name" == display_lost ]]; then
  # The X server goes away under the running program: it must end, at once
  # and the same way every time. Our own server, killed by its process id:
  # another Xvfb on the machine (a parallel test, another user) is none of
  # our business. Several rounds and moments, since the end is a race
  # between a read that finds the connection closed and a write into it.
  for delay in 0 0.3 1 0 0.3 1; do
    exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp -noreset -screen 0 1024x768x24 2>/dev/null)
    server=$!
    read -r -t 10 number <&3 || fail "Xvfb did not start"
    DISPLAY=":$number" start_in "$workdir" "$program"
    DISPLAY=":$number" wait_window Direct3D9App 10 >/dev/null || fail "no window named Direct3D9App appeared"
    sleep "$delay"
    kill "$server"
    running_after="after its display went away"
    wait_exit
    # Leave no server behind for the next round or test to trip over.
    for _ in $(seq 50); do
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    check_display_lost "$out/stderr"
    echo "${delay} s after the window appeared: ended with $status and \"$(cat "$out/stderr")\""
  done
  echo "PASS: display_lost"
  exit 0
fi

if [[ -z "${E2E_INSIDE_XVFB:-}" ]]; then
  exec env E2E_INSIDE_XVFB=1 "$tools/lib/with_xvfb.sh" "$0" "$@"
fi
inside_xvfb
