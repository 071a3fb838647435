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

# The scene: orange-red sprites somewhere, white text in the top-left corner.
check_scene_picture() {
  local picture=$1 warm text
  warm=$(convert "$picture" -fx 'r > 0.5 && r > b + 0.3 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
  awk -v n="$warm" 'BEGIN { exit !(n > 200) }' || fail "no orange-red sprites drawn ($warm pixels)"
  text=$(convert "$picture" -crop 120x24+0+0 +repage -fx 'r > 0.8 && g > 0.8 && b > 0.8 ? 1 : 0' \
    -format '%[fx:mean*w*h]' info:)
  awk -v n="$text" 'BEGIN { exit !(n > 20) }' || fail "no white frame-rate text in the corner ($text pixels)"
  echo "picture: $warm orange-red pixels, $text white pixels in the corner"
}

# Orange-red pixels in each quarter of the picture around its centre.
check_quadrants() {
  local picture=$1 quadrant warm
  for quadrant in 400x300+0+0 400x300+400+0 400x300+0+300 400x300+400+300; do
    warm=$(convert "$picture" -crop "$quadrant" +repage -fx 'r > 0.5 && r > b + 0.3 ? 1 : 0' \
      -format '%[fx:mean*w*h]' info:)
    awk -v n="$warm" 'BEGIN { exit !(n > 20) }' || fail "no sprites in the quarter $quadrant ($warm pixels)"
  done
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
