#!/usr/bin/env bash
# The demo's frame drawn by our layer and by Wine's Direct3D 9 (the x86_64
# Windows build of the same sources), both on Mesa llvmpipe under Xvfb, read
# back through Direct3D 9 and compared pixel by pixel.
#   compare_with_wine.sh prefix PREFIX SOURCE_DIR
#       makes the Wine prefix, "Times New Roman" replaced by Liberation Serif
#   compare_with_wine.sh match|mismatch PREFIX SOURCE_DIR NATIVE_CAPTURE WINDOWS_CAPTURE WORK_DIR
#       match: the same seed on both sides must compare within the tolerances;
#       mismatch: Wine draws the next seed, and the comparison must fail.
set -uo pipefail
mode=$1
export WINEPREFIX=$2
source_dir=$3
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
with_xvfb=$source_dir/tools/with_xvfb.sh
compare=$source_dir/tools/capture/compare_images.py

fail() { echo "FAIL: $*" >&2; exit 1; }

# Our GDI room finds the face for "Times New Roman" through fontconfig; Wine
# is told to use the same one.
face=$(fc-match -f '%{family[0]}' 'Times New Roman')
[[ $face == "Liberation Serif" ]] || fail "fontconfig gives '$face' for Times New Roman, not Liberation Serif (fonts-liberation2)"

if [[ $mode == prefix ]]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  "$with_xvfb" bash -c '
    wineboot -i >/dev/null 2>&1
    wine reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "Times New Roman" /t REG_SZ /d "Liberation Serif" /f >/dev/null
    wineserver -w' || fail "wineboot failed"
  replacement=$(wine reg query 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' 2>/dev/null)
  grep -q 'Liberation Serif' <<<"$replacement" || fail "the font replacement is not in the prefix"
  wineserver -w
  echo "PASS: Wine prefix $WINEPREFIX"
  exit 0
fi

native=$4
windows=$5
work=$6
[[ -x $native ]] || fail "no native capture program at $native"
[[ -f $windows ]] || fail "no Windows capture program at $windows: build it first (tools/test.sh builds build-win64)"
[[ -d $WINEPREFIX ]] || fail "no Wine prefix at $WINEPREFIX (the capture_wine_prefix test makes it)"

seed=1
frames=200
step=0.025   # 5 s of the scene; the counter shows 40.000
wine_seed=$seed
[[ $mode == mismatch ]] && wine_seed=$((seed + 1))

rm -rf "$work"
mkdir -p "$work"
cp -r "$source_dir/Resource" "$work/Resource"
cp "$windows" "$work/frame_capture.exe"
cd "$work" || exit 1
"$with_xvfb" "$native" native.bmp "$seed" "$frames" "$step" || fail "the native capture failed"
"$with_xvfb" bash -c "wine frame_capture.exe wine.bmp $wine_seed $frames $step; status=\$?; wineserver -w; exit \$status" ||
  fail "the capture under Wine failed"

# Tolerances, measured (seeds 1, 7 and 12345; 200 to 400 frames):
# - sprites (all but the text's corner): 0. Both sides rasterise on the same
#   Mesa and every pixel, alpha included, came out identical.
# - text (the counter, top-left 128 x 32): 100. The glyphs have the same
#   places and outlines, but Wine's GDI brightens partly covered pixels of
#   antialiased text more than our FreeType coverage does (a level-to-level
#   mapping, never a moved edge): up to 5 of the atlas' 16 alpha levels, 85
#   in colour, which the text's own alpha blending makes 100 in the back
#   buffer's alpha. A missing, moved or different glyph differs by 255.
python3 "$compare" native.bmp wine.bmp difference.bmp --area text:0,0,128,32:100 --rest sprites:0 | tee compare.txt
status=${PIPESTATUS[0]}
grep -q '^sprites: .*identical=' compare.txt || fail "the comparison printed no figures"
if [[ $mode == match ]]; then
  [[ $status -eq 0 ]] || fail "the two Direct3D 9s drew different frames (see $work/difference.bmp)"
  # A frame that is not drawn at all compares equal too: both must show the scene.
  python3 - "$source_dir/tools/capture" native.bmp <<'PY' || fail "the captured frame does not show the scene"
import sys
sys.path.insert(0, sys.argv[1])
from compare_images import read_bmp
width, height, (red, green, blue, alpha) = read_bmp(sys.argv[2])
lit = lambda x, y: 1 if (red[y * width + x] or green[y * width + x] or blue[y * width + x]) else 0
text = sum(lit(x, y) for y in range(32) for x in range(128))
sprites = sum(lit(x, y) for y in range(height) for x in range(width)) - text
print(f'lit pixels: text {text}, sprites {sprites}')
sys.exit(0 if text >= 100 and sprites >= 5000 else 1)
PY
  echo "PASS: our layer and Wine's Direct3D 9 draw the same frame"
else
  [[ $status -eq 1 ]] || fail "another seed compared with exit code $status, not 1 (a difference)"
  grep -q '^sprites: .* FAIL' compare.txt || fail "another seed did not fail the sprite comparison"
  echo "PASS: another seed fails the comparison"
fi
