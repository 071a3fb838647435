#!/usr/bin/env bash
# The web build's frame against the native one: the same scene, seed and time
# step (tools/capture/frame_capture.cpp, the capture compared with Wine's
# Direct3D 9 too; 200 frames of 25 ms, seed 1) captured natively (SDL's
# offscreen driver, Mesa llvmpipe) and in headless Chromium (WebGL2 on
# SwiftShader), then compared pixel by pixel (colour; alpha is left out).
#   compare_frames.sh NATIVE_BUILD WEB_BUILD OUT_DIR
# Both builds must be configured. The limits: the counter's text is drawn by
# two font engines (FreeType, Skia), so only its PSNR is held to 25 dB; the
# scene must stay above 45 dB. Measured: scene 57 dB, at most 24 levels off
# and only at the edges of sprites (the two rasterisers round sprite edges
# differently); a swapped channel or a sprite of the wrong size lands far
# below either limit.
set -euo pipefail
native=$(readlink -f "$1")
web=$(readlink -f "$2")
out=$(mkdir -p "$3" && readlink -f "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)

cmake --build "$native" --target frame_capture >/dev/null
cmake --build "$web" --target frame_capture >/dev/null
"$root/tools/web/install.sh"
(cd "$root" && SDL_VIDEODRIVER=offscreen "$native/tools/capture/frame_capture" "$out/native.bmp")
node "$root/tools/web/capture_page.js" "$web" "$out/web.bmp"
node "$root/tools/web/compare_frames.js" "$out/native.bmp" "$out/web.bmp" "$out/difference.png" \
  counter:0,0,160,28:25 rest:45
echo "Pictures and their difference: $out"
