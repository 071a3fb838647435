# Checks on screenshots of the demo, shared by the end-to-end tests.

fail() { echo "FAIL: $*" >&2; exit 1; }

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
