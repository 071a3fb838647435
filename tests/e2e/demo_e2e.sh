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
pid=""
# Never leave the program behind, whatever happens to the test.
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; rm -rf "$out"' EXIT

source "$(dirname "$0")/picture.sh"

# Inside Xvfb: start the program and wait for its window.
start_demo() {
  (cd "$workdir" && exec "$program") 2>"$out/stderr" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --name '^Direct3D9App$' 2>/dev/null | head -n 1)
  [[ -n "$window" ]] || fail "no window named Direct3D9App appeared"
}

# Waits for the program to end; sets status. The limit only tells a hang
# from slowness: a sanitizer build on a loaded machine can take seconds to
# finish starting up and to check for leaks at exit.
wait_exit() {
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    fail "the program was still running${running_after:+ $running_after}"
  fi
  wait "$pid"
  status=$?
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
    (cd "$workdir" && E2E_STOP_AT=$2 LD_PRELOAD=$stop_at_seam \
      ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 exec "$program") 2>"$out/stderr" &
    pid=$!
    local state=""
    for _ in $(seq 300); do
      state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)
      [[ $state == T || -z $state ]] && break
      sleep 0.1
    done
    [[ $state == T ]] || fail "the program never reached $2 (state '$state'); stderr: $(cat "$out/stderr")"
    window=$(xdotool search --name '^Direct3D9App$' | head -n 1)
    [[ -n "$window" ]] || fail "no window named Direct3D9App at $2"
    /usr/bin/python3 "$tools/x11_close.py" "$window" || fail "could not send the close request $what"
    kill -CONT "$pid"
  else
    what="$1 s after the window was made"
    (cd "$workdir" && exec "$program") 2>"$out/stderr" &
    pid=$!
    window=$(/usr/bin/python3 "$tools/x11_wait_window.py" Direct3D9App 30) || fail "no window named Direct3D9App appeared"
    sleep "$1"
    /usr/bin/python3 "$tools/x11_close.py" "$window" || fail "could not send the close request $what"
  fi
  running_after="after a close request $what"
  wait_exit
  [[ $status -eq 0 ]] || fail "exit code $status after a close request $what; stderr: $(cat "$out/stderr")"
  echo "ended with 0 after a close request $what"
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
    "$tools/x11_key.sh" "$window" Escape
    wait_exit
    [[ $status -eq 0 ]] || fail "exit code $status after Escape"
    ;;
  close)
    start_demo
    sleep 0.5
    /usr/bin/python3 "$tools/x11_close.py" "$window" || fail "could not send the close request"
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
    "$tools/x11_key.sh" "$window" Escape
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
  scene)
    start_demo
    wait_for_picture 30 "$out/scene.png" scene_shown || scene_shown "$out/scene.png"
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
    "$tools/x11_key.sh" "$window" Escape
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
    "$tools/x11_key.sh" "$window" Escape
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
  # The X server goes away under the running program: it must end, not hang.
  # Our own server, killed by its process id: another Xvfb on the machine
  # (a parallel test, another user) is none of our business.
  exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp -noreset -screen 0 1024x768x24 2>/dev/null)
  server=$!
  read -r -t 10 number <&3 || fail "Xvfb did not start"
  (cd "$workdir" && DISPLAY=":$number" exec "$program") 2>"$out/stderr" &
  pid=$!
  DISPLAY=":$number" timeout 10 xdotool search --sync --name '^Direct3D9App$' >/dev/null ||
    fail "no window named Direct3D9App appeared"
  sleep 1
  kill "$server"
  wait_exit
  # Leave no server behind for the next test to trip over.
  for _ in $(seq 50); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  echo "the program ended with exit code $status after its display went away"
  echo "PASS: display_lost"
  exit 0
fi

if [[ -z "${E2E_INSIDE_XVFB:-}" ]]; then
  exec env E2E_INSIDE_XVFB=1 "$tools/with_xvfb.sh" "$0" "$@"
fi
inside_xvfb
