#!/usr/bin/env bash
# The counter read back by tools/lib/read_counter.sh from frames whose counter is
# known: the frame capture with a fixed step of 1/N s shows N.000. Some
# frames have bright sprites behind the text. Then pictures with no counter,
# or not quite the counter, which must be refused, not read.
#   counter_test.sh native SOURCE_DIR OUT_DIR FRAME_CAPTURE COUNTER_GLYPHS
#       (needs an X server: run it under tools/lib/with_xvfb.sh)
#   counter_test.sh web SOURCE_DIR OUT_DIR WEB_BUILD_DIR
set -uo pipefail
mode=$1
source_dir=$(readlink -f "$2")
out=$3
read_counter="$source_dir/tools/lib/read_counter.sh"
failures=0

rm -rf "$out"
mkdir -p "$out"
out=$(readlink -f "$out")
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# N, seed, frames, what lies behind the counter. The sprite frames are at
# 8.25 s, when a streak of sprites crosses the top-left corner.
native_cases=(
  "1 1 2 plain"        # the shortest counter
  "7 1 58 sprites"
  "23 2 190 sprites"
  "40 1 330 sprites"
  "56 3 462 sprites"
  "75 1 83 plain"      # read as 753.000 by OCR in a live run
  "89 1 100 plain"
  "123 1 136 plain"
  "250 1 300 plain"
)
web_cases=(
  "7 1 58 sprites"
  "40 1 330 sprites"
  "89 1 100 plain"
)

step_of() { awk -v n="$1" 'BEGIN { printf "%.9g", 1 / n }'; }

case "$mode" in
native)
  capture=$(readlink -f "$4")
  glyphs=$(readlink -f "$5")
  cases=("${native_cases[@]}")
  ln -s "$source_dir/Resource" "$out/Resource"
  make_table() { "$glyphs" "$out/glyphs.txt"; }
  capture_frame() { (cd "$out" && "$capture" "$1" "$2" "$3" "$4" >/dev/null); }
  ;;
web)
  build=$(readlink -f "$4")
  cases=("${web_cases[@]}")
  make_table() { node "$source_dir/tools/lib/web/counter_glyphs.js" "$build" "$out/glyphs.txt"; }
  capture_frame() { node "$source_dir/tools/lib/web/capture_page.js" "$build" "$1" "$2" "$3" "$4" >/dev/null; }
  ;;
*)
  echo "usage: counter_test.sh native|web SOURCE_DIR OUT_DIR ..." >&2
  exit 2
  ;;
esac

make_table || { echo "FAIL: no glyph table"; exit 1; }

# Text pixels (some blue) with more red than blue: the sprite shows through.
text_over_sprites() {
  /usr/bin/python3 - "$source_dir/tools/capture" "$1" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from compare_images import read_image
width, height, (red, green, blue, alpha) = read_image(sys.argv[2])
print(sum(blue[i] > 0 and red[i] > blue[i] + 16 for i in (y * width + x for y in range(24) for x in range(120))))
EOF
}

expect_reading() {  # IMAGE EXPECTED
  local got
  got=$("$read_counter" --glyphs "$out/glyphs.txt" "$1" 2>"$out/stderr")
  local status=$?
  if [[ $status -ne 0 || "$got" != "$2" ]]; then
    fail "$(basename "$1"): read '$got' (exit $status, $(cat "$out/stderr")), expected $2"
    return 1
  fi
  echo "ok: $(basename "$1") reads $got"
}

for entry in "${cases[@]}"; do
  read -r n seed frames behind <<<"$entry"
  bmp="$out/counter_$n.bmp"
  capture_frame "$bmp" "$seed" "$frames" "$(step_of "$n")" || { fail "capture of case $n"; continue; }
  if [[ "$behind" == sprites ]]; then
    over=$(text_over_sprites "$bmp")
    [[ "$over" -ge 30 ]] || fail "case $n: only $over text pixels over sprites; the frame no longer shows what it is for"
  fi
  expect_reading "$bmp" "$n.000"
  # Screenshots are PNG files, which ImageMagick may write with a palette.
  convert "$bmp" -alpha off "$out/counter_$n.png" && expect_reading "$out/counter_$n.png" "$n.000"
done

# The other kinds of picture: PNG with a palette (the counter's band of a
# frame without sprites there holds few colours), PNG with 16 bits a
# channel, 24-bit BMP.
if [[ -f "$out/counter_89.bmp" ]]; then
  convert "$out/counter_89.bmp" BMP3:"$out/24bit.bmp" && expect_reading "$out/24bit.bmp" 89.000
  convert "$out/counter_89.bmp" -alpha off -crop 800x40+0+0 +repage PNG8:"$out/palette.png" &&
    expect_reading "$out/palette.png" 89.000
  convert "$out/counter_89.bmp" -alpha off PNG48:"$out/deep.png" && expect_reading "$out/deep.png" 89.000
fi

# A copy of a frame with pixels changed: edit SOURCE TARGET X,Y,BLUE,GREEN,RED
# ... where each channel is =V (set), +K or -K (add, subtract) or . (kept),
# and X,Y may be "band,band" for every pixel of the counter's rows.
edit() {
  /usr/bin/python3 - "$source_dir/tools/capture" "$@" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from compare_images import open_image
source, target, *changes = sys.argv[2:]
image = open_image(source).convert("RGBA")
pixels = image.load()
for change in changes:
    x, y, *channels = change.split(",")
    if x == "band":
        spots = [(i, j) for j in range(24) for i in range(image.width)]
    else:
        spots = [(int(x), int(y))]
    for i, j in spots:
        pixel = list(pixels[i, j])
        # Blue, green, red: a BMP's byte order, as the changes are written.
        for k, value in zip((2, 1, 0), channels):
            if value[0] in "+-":
                pixel[k] = max(0, min(255, pixel[k] + int(value)))
            elif value[0] == "=":
                pixel[k] = int(value[1:])
        pixels[i, j] = tuple(pixel)
image.save(target)
EOF
}

expect_refusal() {  # IMAGE STATUS WORDS
  local got status
  got=$("$read_counter" --glyphs "$out/glyphs.txt" "$1" 2>"$out/stderr")
  status=$?
  if [[ $status -ne $2 ]] || ! grep -q "$3" "$out/stderr"; then
    fail "$(basename "$1"): expected exit $2 saying '$3', got exit $status, '$got', $(cat "$out/stderr")"
    return 1
  fi
  echo "ok: $(basename "$1") refused: $(cat "$out/stderr")"
}

reference="$out/counter_40.bmp"
if [[ -f "$reference" ]]; then
  # The counter's first text comes after a full second.
  capture_frame "$out/first_second.bmp" 1 20 0.025 || fail "capture before the first second"
  expect_refusal "$out/first_second.bmp" 1 "nothing is drawn"
  # The sprites' own channels at their brightest under the whole band.
  edit "$reference" "$out/saturated.bmp" "band,band,.,=255,=255"
  expect_reading "$out/saturated.bmp" "40.000"
  # Not the counter's glyphs: a stroke three alpha steps off, a pixel lit
  # between two glyphs, a mark far to the right of the counter.
  ink=$(/usr/bin/python3 - "$source_dir/tools/capture" "$reference" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from compare_images import read_image
width, height, (red, green, blue, alpha) = read_image(sys.argv[2])
print(next("%d,%d" % (x, y) for y in range(24) for x in range(40) if blue[y * width + x] >= 187))
EOF
)
  edit "$reference" "$out/stroke.bmp" "$ink,-51,.,."
  expect_refusal "$out/stroke.bmp" 1 "not drawn with the counter's glyphs"
  edit "$reference" "$out/between.bmp" "10,12,=34,.,."
  expect_refusal "$out/between.bmp" 1 "not drawn with the counter's glyphs"
  edit "$reference" "$out/far.bmp" "600,10,=17,.,."
  expect_refusal "$out/far.bmp" 1 "beyond any counter"
  # A picture without the counter's rows, and a file that is no picture.
  convert "$reference" -alpha off -crop 800x12+0+0 +repage "$out/short.png" &&
    expect_refusal "$out/short.png" 1 "needs 24"
  echo "not a picture" >"$out/text.bmp"
  expect_refusal "$out/text.bmp" 2 "neither PNG nor BMP"
else
  fail "no frame of case 40 to derive the refusals from"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS: counter_$mode"
