# shellcheck shell=bash source=SCRIPTDIR/picture.sh
# What the end-to-end tests share: starting the program, waiting for its
# windows, keys, closing, waiting for its end, and the scene check. Sourced;
# the caller sets out (a scratch folder) before starting anything.
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_tools=$(cd "$e2e_dir/../../tools" && pwd)
source "$e2e_dir/picture.sh"

pid=""
status=""
# What wait_exit says when the program does not end; set before it is called.
running_after=""
# How long the program may take to end: the limit only tells a hang from
# slowness (a sanitizer build on a loaded machine takes seconds to start and
# to check for leaks at exit).
exit_seconds=30

# Starts COMMAND in DIR, standard error into $out/stderr; sets pid.
#   start_in DIR COMMAND [ARGS...]
start_in() {
  local dir=$1
  shift
  (cd "$dir" && exec "$@") 2>"$out/stderr" &
  pid=$!
}

# Prints the id of the X11 window named NAME the moment it has that name,
# also if it was made and named before the wait began; fails (returns 1)
# after SECONDS (30) or once the program ($pid) has ended. --shown: once
# that window is also viewable. --class: by its class rather than its name.
#   wait_window [--shown] [--class] NAME [SECONDS]
wait_window() {
  local -a flags=()
  while [[ $1 == --* ]]; do flags+=("$1"); shift; done
  /usr/bin/python3 "$e2e_tools/lib/x11_wait_window.py" "${flags[@]}" ${pid:+--pid "$pid"} "$1" "${2:-30}"
}

# Presses and releases KEY (a keysym or an X keycode) on WINDOW as a keyboard
# does (tools/lib/x11_key.sh), once the window can take the focus.
#   press_key WINDOW KEY
press_key() {
  local until=$((SECONDS + 10))
  until xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; do
    ((SECONDS < until)) || fail "window $1 was never shown to press $2 on"
    sleep 0.1
  done
  "$e2e_tools/lib/x11_key.sh" "$1" "$2"
}

# Asks WINDOW to close, as a window manager's close button does.
close_window() { /usr/bin/python3 "$e2e_tools/lib/x11_close.py" "$1"; }

# How a hung program is put down; Wine's tests end its whole server.
kill_program() { kill -9 "$pid" 2>/dev/null; }

# Waits for the program to end; sets status. Fails, putting the program
# down, if it is still running after exit_seconds.
#   wait_exit [WHAT]   (WHAT, else $running_after: when it should have ended)
wait_exit() {
  local what=${1:-$running_after}
  for _ in $(seq $((exit_seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill_program
    fail "the program was still running${what:+ $what}; stderr: $(tail -n 20 "$out/stderr")"
  fi
  wait "$pid"
  status=$?
  pid=""
}

# The scene check: a picture of AREA of the screen (WxH+X+Y, the window's
# 800 x 600 at the top-left corner unless given), scaled to the back
# buffer's 800 x 600, into FILE; passes if it shows the scene in all four
# quarters with the counter.
#   scene_in FILE [AREA]
scene_in() {
  import -window root -crop "${2:-800x600+0+0}" +repage -resize '800x600!' "$1" &&
    (check_scene_picture "$1" && check_quadrants "$1") >/dev/null 2>&1
}

# Takes pictures until the scene shows (scene_in), for up to SECONDS; else
# fails with what the last picture lacked.
#   wait_for_scene SECONDS FILE [AREA]
wait_for_scene() {
  local until=$((SECONDS + $1))
  until scene_in "$2" "${3:-}"; do
    if ((SECONDS >= until)); then
      check_scene_picture "$2"
      check_quadrants "$2"
      fail "the scene did not show in $2"
    fi
    sleep 0.2
  done
}
