# Checks on screenshots of the demo, shared by the end-to-end tests.

fail() { echo "FAIL: $*" >&2; exit 1; }

# A picture of the screen's top-left 800 x 600, where the program's window is.
shot() { import -window root -crop 800x600+0+0 +repage "$1"; }

# Takes a picture into FILE until `CHECK... FILE` passes, for up to SECONDS;
# the deadline only tells a program that stopped from a slow one.
#   wait_for_picture SECONDS FILE CHECK...
wait_for_picture() {
  local until=$((SECONDS + $1)) file=$2
  shift 2
  while :; do
    shot "$file"
    ("$@" "$file") >/dev/null 2>&1 && return 0
    ((SECONDS < until)) || return 1
    sleep 0.2
  done
}

# The scene in all four quarters, with the counter.
scene_shown() { check_scene_picture "$1" && check_quadrants "$1"; }

# The one line and the status a lost display ends the program with, on X11
# and on Wayland alike.
lost_line='^Lost the display: the connection to the (X server|Wayland compositor) ".*" broke\.$'
lost_status=69

# After the display went away the program must have ended ($status) with
# lost_status and said so in one line ($1, its standard error), and nothing
# else: no Xlib message, no death by SIGPIPE.
check_display_lost() {
  [[ $status -eq $lost_status ]] || fail "exit code $status after the display went away (want $lost_status); stderr: $(cat "$1")"
  [[ $(wc -l <"$1") -eq 1 ]] && grep -Eq "$lost_line" "$1" ||
    fail "stderr after the display went away was not the one line: [$(cat "$1")]"
}

# Mean brightness (0..1) of a picture.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

# The scene checks are compare_images.py's, which the page's tests share;
# Debian's python3, whose Pillow deps.sh installs (another may come first on PATH).
picture_checker=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/capture" && pwd)/compare_images.py

# The scene: orange-red sprites somewhere, white text in the top-left corner.
check_scene_picture() {
  local said
  said=$(/usr/bin/python3 "$picture_checker" --scene "$1" sprites text) || fail "${said:-cannot read the picture $1}"
  echo "$said"
}

# Orange-red pixels in each quarter of the picture around its centre.
check_quadrants() {
  local said
  said=$(/usr/bin/python3 "$picture_checker" --scene "$1" quarters) || fail "${said:-cannot read the picture $1}"
}

# How many pixels differ between two pictures, optionally within a crop (WxH+X+Y).
pixels_changed() {
  local crop=${3:-800x600+0+0} dir
  dir=$(mktemp -d)
  convert "$1" -crop "$crop" +repage "$dir/a.png"
  convert "$2" -crop "$crop" +repage "$dir/b.png"
  compare -metric AE "$dir/a.png" "$dir/b.png" null: 2>&1 | cut -d' ' -f1
  rm -rf "$dir"
}
