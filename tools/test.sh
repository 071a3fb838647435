#!/usr/bin/env bash
# Runs every test: installs what they need, cross-compiles and packages the
# Windows builds, builds, runs the unit, pixel, end-to-end and frame
# comparison tests, runs the Windows builds under Wine (the i686 one where
# the machine runs 32-bit programs), hardens, then builds the web page and
# checks it in headless Chromium and Firefox ESR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Before anything is installed: does this machine run 32-bit programs? The
# i686 package runs under Wine's 32-bit side only where it does.
if i386_missing=$(tools/lib/runs_i386.sh); then runs_i386=1; else runs_i386=0; fi

tools/lib/deps.sh test

# The Windows builds first, so the Linux tests can compare the frames their
# captures draw under Wine with the native one.
echo "== Windows build, x86_64 (run under Wine)"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j2

echo "== Windows build (mingw-w64, i686)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
rm -rf build-windows/package
cmake --install build-windows --prefix build-windows/package/Direct3D9App >/dev/null
# Checked statically here; it runs under Wine below where the machine runs
# 32-bit programs.
exe=build-windows/package/Direct3D9App/Direct3D9App.exe
headers=$(i686-w64-mingw32-objdump -p "$exe")
grep -q 'file format pei-i386' <<<"$headers" || { echo "Direct3D9App.exe is not an i386 PE image" >&2; exit 1; }
grep -qE '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers" || { echo "Direct3D9App.exe is not PE32" >&2; exit 1; }
grep -qE '^Subsystem[[:space:]]+0+2[[:space:]]+\(Windows GUI\)' <<<"$headers" ||
  { echo "Direct3D9App.exe is not a GUI-subsystem program" >&2; exit 1; }
echo "Direct3D9App.exe: PE32 (i386), Windows GUI subsystem"
# Both builds, and their captures, import only what every Windows from 7 on
# ships: the zip needs nothing installed.
tools/lib/windows_imports.sh "$exe" build-win64/Direct3D9App.exe build-windows/tools/capture/frame_capture.exe \
  build-win64/tools/capture/frame_capture.exe
test -f build-windows/package/Direct3D9App/Resource/particle.bmp
# The frame capture builds for 32-bit Windows too, against the same d3d9.
# (Read whole first: grep -q leaves early, and pipefail would count objdump's
# broken pipe as a failure.)
capture_imports=$(i686-w64-mingw32-objdump -p build-windows/tools/capture/frame_capture.exe)
grep -qi 'DLL Name: d3d9.dll' <<<"$capture_imports" ||
  { echo "frame_capture.exe does not import d3d9.dll" >&2; exit 1; }
(cd build-windows/package && rm -f ../Direct3D9App-win32.zip && zip -qr ../Direct3D9App-win32.zip Direct3D9App)
echo "Windows package: build-windows/Direct3D9App-win32.zip"

echo "== DXVK's Direct3D 9 (Debian 13's dxvk-wine64, unpacked into build-test/dxvk, not installed)"
dxvk=$(tools/lib/fetch_dxvk.sh build-test/dxvk)
echo "$dxvk"
i686_capture=""
[[ $runs_i386 -eq 1 ]] && i686_capture=$root/build-windows/tools/capture/frame_capture.exe

echo "== Linux build and tests"
cmake --preset test \
  -DD3D9APP_WINDOWS_CAPTURE="$root/build-win64/tools/capture/frame_capture.exe" \
  -DD3D9APP_DXVK_D3D9="$dxvk" -DD3D9APP_WINDOWS_CAPTURE_I686="$i686_capture" \
  -DD3D9APP_WINDOWS_CAPTURE_SYSTEM_D3DX="$root/build-win64/tools/capture/frame_capture_system_d3dx.exe" \
  -DD3D9APP_WINDOWS_TEXTURE_DUMPS="$root/build-win64/tools/capture/texture_dump.exe;$root/build-win64/tools/capture/texture_dump_system_d3dx.exe" \
  >/dev/null
cmake --build --preset test -j2
ctest --test-dir build-test --output-on-failure -j2

echo "== Windows builds under Wine"
rm -rf build-win64/package
cmake --install build-win64 --prefix build-win64/package >/dev/null
# Without any D3DX: the capture over the system's D3DX must then not start.
tests/e2e/wine_smoke.sh build-win64/package build-win64/tools/capture/frame_capture_system_d3dx.exe
if [[ $runs_i386 -eq 1 ]]; then
  tests/e2e/wine_smoke.sh build-windows/package/Direct3D9App build-windows/tools/capture/frame_capture_system_d3dx.exe
else
  echo "i686 package and its frame capture under Wine: skipped, $i386_missing"
fi

# Hardening: each step says how long it took.
step() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "-- $name: $((SECONDS - started)) s"
}
step "Sanitizers: every test and a 20-second demo run under ASan and UBSan" tools/lib/sanitize.sh
step "Fuzzing: 60 seconds per target" tools/lib/fuzz.sh 60
step "Soak: 30 seconds of the demo, resident memory may not grow by more than 4 MiB after 10 s" \
  tools/lib/soak.sh build-test/Direct3D9App 30 4096

echo "== Web build (Emscripten) and its page in headless Chromium and Firefox ESR"
tools/lib/web/install.sh
# web-test: the capture ON also where an older build directory has it off.
cmake --preset web-test >/dev/null
cmake --build --preset web-test -j2 --target Direct3D9App Direct3D9App-bare web_present frame_capture text_extent_page counter_glyphs \
  web_device_tests
ctest --test-dir build-web --output-on-failure
# Against the native frame and DXVK's (which the capture tests above drew).
dxvk_frame=build-test/tests/capture/dxvk-match/dxvk-1.bmp
BROWSER=chromium tools/lib/web/compare_frames.sh build-test build-web build-web/frame-comparison "$dxvk_frame"
BROWSER=firefox tools/lib/web/compare_frames.sh build-test build-web build-web/frame-comparison "$dxvk_frame"
echo "Every test passed ($((SECONDS / 60)) min)."
