#!/usr/bin/env bash
# The demo's frame drawn by our layer and by a real Direct3D 9 running the
# Windows build of the same sources under Wine, all on Mesa under Xvfb, read
# back through Direct3D 9 and compared pixel by pixel.
#   compare_with_wine.sh prefix PREFIX SOURCE_DIR
#       makes the Wine prefix, "Times New Roman" replaced by Liberation Serif
#   compare_with_wine.sh match|mismatch REFERENCE PREFIX SOURCE_DIR NATIVE_CAPTURE
#                        WIN64_CAPTURE DXVK_D3D9 WORK_DIR [OTHER_CAPTURE]
#       REFERENCE, the Direct3D 9 the native frame is held to:
#         dxvk     DXVK's d3d9.dll (over Vulkan, on lavapipe) with the x86_64 capture
#         wined3d  Wine's own Direct3D 9 (over OpenGL, on llvmpipe) with the x86_64 capture
#         i686     Wine's own Direct3D 9 with the i686 capture (OTHER_CAPTURE), the
#                  package's own build
#         d3dx     not the native frame: the x86_64 capture, over our D3DX, held to
#                  the same capture over the system's D3DX (OTHER_CAPTURE, Wine's own
#                  d3dx9_43), both on Wine's own Direct3D 9
#       match: the same seeds on both sides must compare within the tolerances;
#       mismatch: the reference draws the next seed, and the comparison must fail.
set -uo pipefail
mode=$1
if [[ $mode == prefix ]]; then
  export WINEPREFIX=$2
  source_dir=$3
else
  reference=$2
  export WINEPREFIX=$3
  source_dir=$4
  native=$5
  win64=$6
  dxvk=$7
  work=$8
  other_capture=${9:-}
fi
export WINEDEBUG=-all
with_xvfb=$source_dir/tools/lib/with_xvfb.sh
compare=$source_dir/tools/capture/compare_images.py

fail() { echo "FAIL: $*" >&2; exit 1; }

# Our GDI room finds the face for "Times New Roman" through fontconfig; Wine
# is told to use the same one.
face=$(fc-match -f '%{family[0]}' 'Times New Roman')
[[ $face == "Liberation Serif" ]] || fail "fontconfig gives '$face' for Times New Roman, not Liberation Serif (fonts-liberation2)"

if [[ $mode == prefix ]]; then
  # Made after the packages: a prefix made before wine32 was installed would
  # lack Wine's 32-bit side. 64-bit whichever loader Debian's wine starts
  # (the 32-bit one once wine32 is installed): the x86_64 captures need it.
  export WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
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

[[ -x $native ]] || fail "no native capture program at $native"
[[ -f $win64 ]] || fail "no x86_64 Windows capture program at $win64: build it first (tools/test.sh builds build-win64)"
[[ -f $dxvk ]] || fail "no DXVK d3d9.dll at $dxvk (tools/lib/fetch_dxvk.sh fetches it)"
[[ -d $WINEPREFIX ]] || fail "no Wine prefix at $WINEPREFIX (the capture_wine_prefix test makes it)"
case $reference in
dxvk | wined3d) ;;
i686) [[ -f $other_capture ]] || fail "no i686 Windows capture program at ${other_capture:-(none given)}" ;;
d3dx) [[ -f $other_capture ]] || fail "no capture over the system's D3DX at ${other_capture:-(none given)}" ;;
*) fail "unknown reference $reference" ;;
esac

# Half the largest sprite the demo can draw (D3DRS_POINTSIZE_MAX keeps its
# default, 64): how far into the picture a sprite centred outside it reaches.
edge_margin=32
# Tolerances, measured (seeds 1 and 7, 200 and 400 frames; see README):
# - text (the counter, top-left 128 x 32): 100 for every Wine. The glyphs
#   have the same places and outlines, but Wine's GDI (DXVK draws no text of
#   its own: the counter is GDI's) brightens partly covered pixels of
#   antialiased text more than our FreeType coverage does, a level-to-level
#   mapping, never a moved edge: up to 5 of the atlas' 16 alpha levels, 85 in
#   colour, which the text's own alpha blending makes 100 in the back
#   buffer's alpha. A missing, moved or different glyph differs by 255.
# - sprites against wined3d (x86_64): 0. Both draw over OpenGL on the same
#   llvmpipe; every pixel, alpha included, came out identical.
# - sprites against DXVK: 3. Vulkan on lavapipe blends in its own precision:
#   some pixels where many sprites add up differ by 1 to 3.
# - sprites against the i686 build: 3. While the Windows builds used Wine's
#   own D3DX, its 32-bit d3dx9_43 made 11 pixels of seed 1 differ, by at
#   most 3 in red or green; with ours they are identical. The x86_64
#   capture under Wine is compared with it too, below, to tell the 32-bit
#   stack from the program's own build.
# - our D3DX against Wine's: 0, text and sprites. The same objects, the same
#   Direct3D 9 and GDI; only the D3DX calls differ. Every pixel came out
#   identical: the math agrees to the last bit that reaches a pixel, and the
#   sprite texture's first level is the same.
# wined3d (either build) drops a sprite whose centre is outside the viewport,
# as desktop OpenGL clips points; Direct3D 9 draws its visible part, as DXVK
# and we do. Exactly those pixels are left out of the comparison with
# wined3d: near the edge, where wined3d has less ink than we do and DXVK
# agrees with us.
text_tolerance=100
case $reference in
dxvk) sprite_tolerance=3 ;;
wined3d) sprite_tolerance=0 ;;
i686) sprite_tolerance=3 ;;
d3dx) sprite_tolerance=0 text_tolerance=0 ;;
esac
dxvk_tolerance=3
case $reference in
dxvk) echo "Held to DXVK's Direct3D 9: it draws sprites at the viewport's edges as Direct3D 9 does; sprites within $sprite_tolerance (its blending precision)" ;;
wined3d) echo "Held to Wine's own Direct3D 9 pixel for pixel, but for the edge sprites it drops as OpenGL clips points (DXVK tells which)" ;;
i686) echo "The i686 package's own build, held to Wine's 32-bit Direct3D 9 as wined3d is, sprites within $sprite_tolerance (the 32-bit side's 11 pixels)" ;;
d3dx) echo "Our D3DX held to Wine's own d3dx9_43, pixel for pixel: the same capture linked against each, on Wine's own Direct3D 9" ;;
esac

# The seeds: seed 1 leaves no sprite at an edge; seed 7 has sprites centred
# just outside the left and right edges.
if [[ $mode == match ]]; then
  cases=("1 200 0.025" "7 400 0.025")
else
  cases=("1 200 0.025")
fi

rm -rf "$work"
mkdir -p "$work"
cp -r "$source_dir/Resource" "$work/Resource"

# Runs a Windows capture program under Wine in a folder of its own:
#   run_windows NAME EXE OUT.bmp SEED FRAMES STEP [dxvk]
run_windows() {
  local name=$1 exe=$2 out=$3 seed=$4 frames=$5 step=$6 with=${7:-}
  local dir=$work/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "$source_dir/Resource" "$dir/Resource"
  cp "$exe" "$dir/frame_capture.exe"
  local overrides="mscoree,mshtml=;d3d9=b"
  if [[ $with == dxvk ]]; then
    # DXVK's d3d9.dll beside the program, and Wine told to take it.
    cp "$dxvk" "$dir/d3d9.dll"
    overrides="mscoree,mshtml=;d3d9=n"
    mkdir -p "$dir/dxvk-log"
  fi
  (cd "$dir" && WINEDLLOVERRIDES=$overrides DXVK_LOG_PATH=$dir/dxvk-log DXVK_LOG_LEVEL=info "$with_xvfb" \
    bash -c "wine frame_capture.exe '$out' $seed $frames $step; status=\$?; wineserver -w; exit \$status") 2>"$dir/stderr" ||
    { tail -n 20 "$dir/stderr"; fail "the capture under Wine ($name) failed"; }
  if [[ $with == dxvk ]]; then
    # Proof that DXVK drew it, on lavapipe: its log names itself and the device.
    local log=$dir/dxvk-log/frame_capture_d3d9.log
    [[ -f $log ]] || fail "DXVK wrote no log: Wine did not load DXVK's d3d9.dll"
    grep -qE '^info: +DXVK: v?[0-9]' "$log" || fail "DXVK's log names no DXVK version ($log)"
    grep -qE '^info: +Device : llvmpipe' "$log" || fail "DXVK did not choose lavapipe (llvmpipe) ($log)"
    echo "DXVK's log: $(grep -m1 -E 'DXVK: v?[0-9]' "$log" | sed 's/^info: *//'), $(grep -m1 'Device : ' "$log" | sed 's/^info: *//')"
  fi
}

mismatched=0
for case_line in "${cases[@]}"; do
  read -r seed frames step <<<"$case_line"
  other=$seed
  [[ $mode == mismatch ]] && other=$((seed + 1))
  echo "== seed $seed, $frames frames of $step s ($reference draws seed $other)"
  extra=()
  if [[ $reference == d3dx ]]; then
    # Ours is the x86_64 capture under Wine, not the native one.
    run_windows "ours-$seed" "$win64" "$work/ours-$seed.bmp" "$seed" "$frames" "$step"
    native_bmp=$work/ours-$seed.bmp
  else
    (cd "$work" && "$with_xvfb" "$native" "native-$seed.bmp" "$seed" "$frames" "$step") ||
      fail "the native capture failed"
    native_bmp=$work/native-$seed.bmp
  fi
  case $reference in
  d3dx)
    run_windows "d3dx-$other" "$other_capture" "$work/d3dx-$other.bmp" "$other" "$frames" "$step"
    reference_bmp=$work/d3dx-$other.bmp
    ;;
  dxvk)
    run_windows "dxvk-$seed" "$win64" "$work/dxvk-$other.bmp" "$other" "$frames" "$step" dxvk
    reference_bmp=$work/dxvk-$other.bmp
    ;;
  wined3d | i686)
    # DXVK draws our seed, to tell the sprites wined3d drops at the edges.
    run_windows "dxvk-$seed" "$win64" "$work/dxvk-$seed.bmp" "$seed" "$frames" "$step" dxvk
    extra=(--dropped-near-edge "$work/dxvk-$seed.bmp:$edge_margin:$dxvk_tolerance")
    exe=$win64
    [[ $reference == i686 ]] && exe=$other_capture
    run_windows "$reference-$other" "$exe" "$work/$reference-$other.bmp" "$other" "$frames" "$step"
    reference_bmp=$work/$reference-$other.bmp
    ;;
  esac
  /usr/bin/python3 "$compare" "$native_bmp" "$reference_bmp" "$work/difference-$seed.bmp" \
    --area "text:0,0,128,32:$text_tolerance" --rest "sprites:$sprite_tolerance" "${extra[@]}" |
    tee "$work/compare-$seed.txt"
  status=${PIPESTATUS[0]}
  grep -q '^sprites: .*identical=' "$work/compare-$seed.txt" || fail "the comparison printed no figures"
  if [[ $mode == match ]]; then
    [[ $status -eq 0 ]] || fail "our frame and $reference's differ, seed $seed (see $work/difference-$seed.bmp)"
    # A frame that is not drawn at all compares equal too: both must show the scene.
    /usr/bin/python3 - "$source_dir/tools/capture" "$native_bmp" <<'PY' || fail "the captured frame does not show the scene"
import sys
sys.path.insert(0, sys.argv[1])
from compare_images import read_image
width, height, (red, green, blue, alpha) = read_image(sys.argv[2])
lit = lambda x, y: 1 if (red[y * width + x] or green[y * width + x] or blue[y * width + x]) else 0
text = sum(lit(x, y) for y in range(32) for x in range(128))
sprites = sum(lit(x, y) for y in range(height) for x in range(width)) - text
print(f'lit pixels: text {text}, sprites {sprites}')
sys.exit(0 if text >= 100 and sprites >= 5000 else 1)
PY
    if [[ $reference == i686 ]]; then
      # Where the 32-bit build differs: the same Direct3D 9 and GL under
      # Wine, 32-bit against 64-bit. Figures only.
      run_windows "wined3d-$seed" "$win64" "$work/wined3d-$seed.bmp" "$seed" "$frames" "$step"
      echo "-- i686 against x86_64, both under Wine's Direct3D 9:"
      /usr/bin/python3 "$compare" "$work/wined3d-$seed.bmp" "$reference_bmp" "$work/i686-x86_64-$seed.bmp" \
        --area text:0,0,128,32:255 --rest sprites:255 | sed 's/ tolerance=255 ok//'
    fi
  else
    [[ $status -eq 1 ]] || fail "another seed compared with exit code $status, not 1 (a difference)"
    grep -q '^sprites: .* FAIL' "$work/compare-$seed.txt" && mismatched=1
  fi
done
if [[ $mode == match ]]; then
  echo "PASS: our layer and $reference draw the same frames"
else
  [[ $mismatched -eq 1 ]] || fail "another seed did not fail the sprite comparison"
  echo "PASS: another seed fails the comparison with $reference"
fi
