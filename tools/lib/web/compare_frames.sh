#!/usr/bin/env bash
# The web build's frame against the native one: the same scene, seed and time
# step (tools/capture/frame_capture.cpp, the capture compared with Wine's
# Direct3D 9 too; 200 frames of 25 ms, seed 1) captured natively (SDL's
# offscreen driver, Mesa llvmpipe) and in the page, then compared pixel by
# pixel by tools/capture/compare_images.py (colour only: a window shows no
# alpha; PSNR limits). The page runs in headless Chromium
# (WebGL2 on SwiftShader), or with BROWSER=firefox in Firefox ESR (WebGL2 on
# Mesa llvmpipe, like the native build; under Xvfb where there is no display).
#   compare_frames.sh NATIVE_BUILD WEB_BUILD OUT_DIR [DXVK_FRAME]
# DXVK_FRAME: DXVK's Direct3D 9 drawing the same capture (the capture tests
# leave it as NATIVE_BUILD/tests/capture/dxvk-match/dxvk-1.bmp); the page's
# frame is then held to it too, with the same scene limit. Its counter is
# Wine's GDI text, so that is held to 20 dB only (measured: Chromium 25.4 dB,
# Firefox 24.0 dB).
# Both builds must be configured. The counter's text is drawn by two font
# engines, so only its PSNR is held to 25 dB (measured: Chromium 32 dB,
# Firefox 33 dB). The scene's limit is each browser's own:
# - Chromium: 45 dB. Measured 57 dB, at most 24 levels off and only at the
#   edges of sprites (the two rasterisers round sprite edges differently).
# - Firefox: 80 dB. Measured 95.5 dB: the same rasteriser, 99.998% of the
#   pixels identical, the rest at most 2 levels off.
# A swapped channel or a sprite of the wrong size lands far below either.
set -euo pipefail
native=$(readlink -f "$1")
web=$(readlink -f "$2")
out=$(mkdir -p "$3" && readlink -f "$3")
dxvk=${4:+$(readlink -f "$4")}
if [[ -n $dxvk && ! -f $dxvk ]]; then
  echo "compare_frames: no DXVK frame at $4" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../../.." && pwd)
compare=$root/tools/capture/compare_images.py
browser=${BROWSER:-chromium}
case $browser in
chromium) scene_limit=45 web_frame=web.bmp difference=difference.png ;;
firefox) scene_limit=80 web_frame=web-firefox.bmp difference=difference-firefox.png ;;
*) echo "compare_frames: unknown browser $browser (chromium or firefox)" >&2; exit 2 ;;
esac

cmake --build "$native" --target frame_capture >/dev/null
cmake --build "$web" --target frame_capture >/dev/null
"$root/tools/lib/web/install.sh"
(cd "$root" && SDL_VIDEODRIVER=offscreen "$native/tools/capture/frame_capture" "$out/native.bmp")
capture=(node "$root/tools/lib/web/capture_page.js" "$web" "$out/$web_frame")
if [[ $browser == firefox && -z ${DISPLAY:-} ]]; then
  capture=("$root/tools/lib/with_xvfb.sh" "${capture[@]}")
fi
BROWSER=$browser "${capture[@]}"
echo "Native frame against the page's in $browser:"
/usr/bin/python3 "$compare" "$out/native.bmp" "$out/$web_frame" "$out/$difference" --colour-only \
  --area counter:0,0,160,28:25dB --rest "rest:${scene_limit}dB"
if [[ -n $dxvk ]]; then
  echo "DXVK's frame ($dxvk) against the page's in $browser:"
  /usr/bin/python3 "$compare" "$dxvk" "$out/$web_frame" "$out/dxvk-$difference" --colour-only \
    --area counter:0,0,160,28:20dB --rest "rest:${scene_limit}dB"
fi
echo "Pictures and their difference: $out"
