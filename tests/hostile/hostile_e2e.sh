#!/usr/bin/env bash
# The real program in hostile surroundings, under Xvfb.
#   hostile_e2e.sh CASE PROGRAM E2E_DIR
# Every start-up failure shows modal boxes: each is dismissed with Return as
# it appears, and the box lines on standard error ("Caption: text") must come
# one at a time, in order. The program must then exit with code 0, in time,
# leaving no window behind.
set -uo pipefail
case_name=$1
program=$(readlink -f "$2")
e2e=$(readlink -f "$3")
# shellcheck source=SCRIPTDIR/../e2e/lib.sh
source "$e2e/lib.sh"

if [[ -z "${HOSTILE_INSIDE_XVFB:-}" ]]; then
  exec env HOSTILE_INSIDE_XVFB=1 "$e2e_tools/lib/with_xvfb.sh" "$0" "$@"
fi

out=$(mktemp -d)
chmod 755 "$out"
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; chmod -R u+rwX "$out" 2>/dev/null; rm -rf "$out"' EXIT

# A working directory of our own, with the real sprite unless a case changes it.
work="$out/work"
mkdir -p "$work/Resource"
cp "$(dirname "$program")/Resource/particle.bmp" "$work/Resource/"
chmod -R a+rX "$out"

# Root reads any file and writes any directory: the permission cases run the
# program as nobody, with a copy of the X authority that nobody may read.
as_user=()
unprivileged() {
  [[ $(id -u) -ne 0 ]] && return 0
  command -v setpriv >/dev/null || return 1
  if [[ -n "${XAUTHORITY:-}" ]]; then
    cp "$XAUTHORITY" "$out/xauth" && chmod 644 "$out/xauth"
    export XAUTHORITY="$out/xauth"
  fi
  # A sanitizer build reads its leak suppressions as that user too.
  if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$out/lsan.supp" && chmod 644 "$out/lsan.supp"
    export LSAN_OPTIONS=${LSAN_OPTIONS/"suppressions=${BASH_REMATCH[1]}"/"suppressions=$out/lsan.supp"}
  fi
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
}

start() { start_in "$work" env "$@" "${as_user[@]}" "$program"; }

# The box lines written so far.
boxes() { grep -E '^[A-Za-z]+: [A-Za-z0-9]+\(\) - FAILED$' "$out/stderr"; }

# Id of the window titled $1 ("" if none), in decimal as wait_window prints it.
window_named() {
  local id
  id=$(xwininfo -root -tree | awk -v n="\"$1\":" '$2 == n { print $1; exit }')
  [[ -n "$id" ]] && echo "$((id))"
}

# Every path under $1 (itself included) with its mode, size and exact change
# times. Not "ls -la": its ".." line shows the parent, where this script
# writes (a directory's size grows with its entries on tmpfs).
tree_state() { find "$1" -printf '%p %M %s %T@ %C@\n' | sort; }

no_window_left() {
  local left
  left=$(xwininfo -root -tree | grep -E '"(Direct3D9App|Error|PSystem)":')
  [[ -z "$left" ]] || fail "windows left behind: $left"
}

# Runs the program with the given environment and expects exactly these boxes.
expect_boxes() {
  local -a env_args=()
  while [[ $# -gt 0 && "$1" != -- ]]; do env_args+=("$1"); shift; done
  shift
  local -a expected=("$@")
  # A failed start-up leaves the device and what was made with it to the end
  # of the process, by design; leak checks (sanitizer builds) are for runs
  # that end normally. Every other sanitizer check stays on.
  start "${env_args[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  local i id caption
  for ((i = 0; i < ${#expected[@]}; i++)); do
    caption=${expected[i]%%: *}
    id=$(wait_window "$caption" 15) || fail "box $((i + 1)) (\"${expected[i]}\") never appeared; stderr: $(cat "$out/stderr")"
    sleep 0.2
    # Modal: while this box is up, no later box has been shown.
    local seen
    seen=$(boxes)
    [[ "$seen" == "$(printf '%s\n' "${expected[@]:0:i+1}")" ]] ||
      fail "with box $((i + 1)) up the boxes so far were: [$seen]"
    press_key "$id" Return
    for _ in $(seq 50); do
      [[ "$(window_named "$caption")" == "$id" ]] || break
      sleep 0.1
    done
  done
  wait_exit
  [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
  [[ "$(boxes)" == "$(printf '%s\n' "${expected[@]}")" ]] || fail "boxes were: [$(boxes)]"
  no_window_left
}

# Bytes of a BMP header (no pixels) for a 24-bit image of the given size.
bmp_header() {
  python3 -c 'import struct,sys
w, h = int(sys.argv[1]), int(sys.argv[2])
row = (w * 3 + 3) // 4 * 4
sys.stdout.buffer.write(b"BM" + struct.pack("<IHHI", 54 + row * h & 0xFFFFFFFF, 0, 0, 54)
                        + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, row * h & 0xFFFFFFFF, 2835, 2835, 0, 0))' "$1" "$2"
}

sprite_fails=("PSystem: D3DXCreateTextureFromFile() - FAILED" "Error: Setup() - FAILED")
sprite=$work/Resource/particle.bmp

case "$case_name" in
no_gl33)
  # A driver capped below OpenGL 3.3: device creation fails, twice, cleanly.
  expect_boxes MESA_GL_VERSION_OVERRIDE=2.1 -- "Error: CreateDevice() - FAILED" "Error: InitD3D() - FAILED"
  ;;
no_font)
  printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$out/empty-fonts.conf"
  # The counter's font cannot be made: set-up fails with no box of its own.
  expect_boxes FONTCONFIG_FILE="$out/empty-fonts.conf" -- "Error: Setup() - FAILED"
  ;;
dejavu_only)
  # The one font on the machine is DejaVu Sans, nothing like "Times New
  # Roman": the closest font is taken, as GDI's font mapper does, and the
  # demo runs and draws its counter.
  dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  [[ -f "$dejavu" ]] || fail "$dejavu is missing (Debian package fonts-dejavu-core)"
  mkdir -p "$out/fonts" "$out/font-cache"
  cp "$dejavu" "$out/fonts/"
  printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
    "$out/fonts" "$out/font-cache" >"$out/dejavu.conf"
  chmod -R a+rX "$out/fonts" "$out/dejavu.conf"
  start FONTCONFIG_FILE="$out/dejavu.conf"
  window=$(wait_window Direct3D9App 15) || fail "no window: $(cat "$out/stderr")"
  # The counter's text from the closest font, for up to 30 s.
  wait_for_picture 30 "$out/dejavu.png" check_scene_picture
  kill -0 "$pid" 2>/dev/null || fail "the demo ended: $(cat "$out/stderr")"
  [[ -z "$(boxes)" ]] || fail "boxes: $(boxes)"
  check_scene_picture "$out/dejavu.png"
  press_key "$window" Escape
  wait_exit
  [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
  no_window_left
  ;;
resource_missing)
  rm -rf "$work/Resource"
  expect_boxes -- "${sprite_fails[@]}"
  ;;
sprite_directory)
  rm -f "$sprite" && mkdir "$sprite"
  expect_boxes -- "${sprite_fails[@]}"
  ;;
sprite_unreadable)
  unprivileged || { echo "SKIP: running as root without setpriv, a mode-000 file stays readable"; exit 0; }
  chmod 000 "$sprite"
  expect_boxes -- "${sprite_fails[@]}"
  ;;
sprite_empty)
  : >"$sprite"
  expect_boxes -- "${sprite_fails[@]}"
  ;;
sprite_truncated)
  head -c 100 "$(dirname "$program")/Resource/particle.bmp" >"$sprite"
  expect_boxes -- "${sprite_fails[@]}"
  ;;
sprite_corrupt)
  # The real file with its header's magic and size fields overwritten.
  printf 'XX\xff\xff\xff\xff' | dd of="$sprite" conv=notrunc status=none
  expect_boxes -- "${sprite_fails[@]}"
  ;;
sprite_huge)
  # Claims 100000 x 100000 pixels (30 GB) and holds none.
  bmp_header 100000 100000 >"$sprite"
  expect_boxes -- "${sprite_fails[@]}"
  ;;
signals)
  # SIGTERM and SIGINT end the program quickly, also while a start-up
  # failure's box waits for the user: with 128 + the signal's number then,
  # with 0 (windows closed as by the user) while the demo runs.
  #   moment signal status
  rows=("box TERM 143" "box INT 130" "demo TERM 0" "demo INT 0")
  for row in "${rows[@]}"; do
    read -r moment signal expected <<<"$row"
    rm -rf "$work/Resource"
    mkdir -p "$work/Resource"
    [[ $moment == demo ]] && cp "$(dirname "$program")/Resource/particle.bmp" "$work/Resource/"
    # A background job starts with SIGINT ignored; a user's program does not.
    start --default-signal=INT,TERM ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    if [[ $moment == box ]]; then
      wait_window PSystem 15 >/dev/null || fail "no box; stderr: $(cat "$out/stderr")"
    else
      wait_window Direct3D9App 15 >/dev/null || fail "no window; stderr: $(cat "$out/stderr")"
    fi
    sleep 0.5
    kill -s "$signal" "$pid"
    # Promptly, where a hang waits for the user forever: ten seconds tell
    # the one from the other on a loaded machine.
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "SIG$signal during the $moment did not end the program within 10 s"
    wait_exit
    [[ $status -eq $expected ]] || fail "SIG$signal during the $moment: exit code $status, not $expected"
    # Windows of a process that ended without closing them go when the
    # server notices the connection closed.
    for _ in $(seq 50); do
      xwininfo -root -tree | grep -q -E '"(Direct3D9App|PSystem)":' || break
      sleep 0.1
    done
    no_window_left
    echo "SIG$signal during the $moment: ended with $status"
  done
  ;;
box_background)
  # Under a window manager without a compositor (openbox), while a box is up
  # the main window shows its class brush (white) wherever the box is not:
  # not black, and not the picture of the box before it.
  openbox >"$out/openbox.log" 2>&1 &
  wm=$!
  trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; kill "$wm" 2>/dev/null; rm -rf "$out"' EXIT
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  rm -rf "$work/Resource"
  start ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  first=$(wait_window PSystem 15) || fail "no first box; stderr: $(cat "$out/stderr")"
  press_key "$first" Return
  second=$(wait_window Error 15) || fail "no second box; stderr: $(cat "$out/stderr")"
  main=$(window_named Direct3D9App)
  [[ -n "$main" ]] || fail "no main window"
  # Absolute geometry of a window's client area: WxH+X+Y.
  geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
  }
  read -r mw mh mx my <<<"$(geometry "$main" | tr 'x+' '  ')"
  read -r bw bh bx by <<<"$(geometry "$second" | tr 'x+' '  ')"
  # The second box with its frame (title bar above, borders), blanked out of
  # the main window's picture; everything left must be white.
  box="rectangle $((bx - mx - 5)),$((by - my - 30)) $((bx - mx + bw + 5)),$((by - my + bh + 5))"
  others=-1
  for _ in $(seq 50); do
    import -window root -crop "${mw}x${mh}+${mx}+${my}" +repage "$out/under_box.png"
    others=$(convert "$out/under_box.png" -fill white -draw "$box" -fx 'r == 1 && g == 1 && b == 1 ? 0 : 1' \
      -format '%[fx:mean*w*h]' info:)
    [[ $others == 0 ]] && break
    sleep 0.1
  done
  [[ $others == 0 ]] || fail "with the second box up, $others pixels of the main window (${mw}x${mh}) around it are not white"
  echo "with the second box up, the main window (${mw}x${mh}) is white around it"
  press_key "$second" Return
  wait_exit
  [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
  ;;
readonly_cwd)
  unprivileged || { echo "SKIP: running as root without setpriv, every directory is writable"; exit 0; }
  chmod 555 "$work" "$work/Resource"
  before=$(tree_state "$work")
  start
  window=$(wait_window Direct3D9App 15) || fail "no window: $(cat "$out/stderr")"
  sleep 2
  press_key "$window" Escape
  wait_exit
  [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
  [[ -z "$(boxes)" ]] || fail "boxes: $(boxes)"
  [[ "$(tree_state "$work")" == "$before" ]] || fail "the working directory changed"
  no_window_left
  ;;
stopped)
  # Stopped for five seconds, the demo comes back with one long frame and
  # goes on drawing the scene and the counter.
  start
  window=$(wait_window Direct3D9App 15) || fail "no window: $(cat "$out/stderr")"
  sleep 2
  kill -STOP "$pid"
  shot "$out/stopped.png"
  sleep 5
  kill -CONT "$pid"
  # Drawing again: the scene and the counter, and a picture other than the
  # one it stopped at, for up to 30 s.
  moved_on() { check_scene_picture "$1" && (($(pixels_changed "$out/stopped.png" "$1") > 1000)); }
  wait_for_picture 30 "$out/after.png" moved_on ||
    fail "no new picture of the scene within 30 s ($(pixels_changed "$out/stopped.png" "$out/after.png") pixels changed)"
  kill -0 "$pid" 2>/dev/null || fail "the demo died after being continued: $(cat "$out/stderr")"
  check_scene_picture "$out/after.png"
  press_key "$window" Escape
  wait_exit
  [[ $status -eq 0 ]] || fail "exit code $status; stderr: $(cat "$out/stderr")"
  no_window_left
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "PASS: $case_name"
