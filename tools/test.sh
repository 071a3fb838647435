#!/usr/bin/env bash
# Runs every test: installs what they need, builds, runs the unit, pixel and
# end-to-end tests, builds the web page and checks it in headless Chromium,
# then cross-compiles and packages the Windows build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/deps.sh test

echo "== Linux build and tests"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j2
ctest --test-dir build-test --output-on-failure -j2

echo "== Web build (Emscripten) and its page in headless Chromium"
tools/web/install.sh
cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j2 --target Direct3D9App Direct3D9App-bare web_compare_capture
ctest --test-dir build-web --output-on-failure
tools/web/compare_frames.sh build-test build-web build-web/frame-comparison

echo "== Windows build (mingw-w64, i686)"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j2
rm -rf build-windows/package
cmake --install build-windows --prefix build-windows/package/Direct3D9App >/dev/null
imports=$(i686-w64-mingw32-objdump -p build-windows/package/Direct3D9App/Direct3D9App.exe | grep 'DLL Name' | tr -d '\t')
echo "$imports"
for dll in d3d9.dll d3dx9_43.dll WINMM.dll GDI32.dll; do
  grep -qi "DLL Name: $dll" <<<"$imports" || { echo "Direct3D9App.exe does not import $dll" >&2; exit 1; }
done
test -f build-windows/package/Direct3D9App/Resource/particle.bmp
(cd build-windows/package && rm -f ../Direct3D9App-win32.zip && zip -qr ../Direct3D9App-win32.zip Direct3D9App)
echo "Windows package: build-windows/Direct3D9App-win32.zip"

echo "== Windows build under Wine (x86_64 build of the same sources)"
cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win64 -j2
rm -rf build-win64/package
cmake --install build-win64 --prefix build-win64/package >/dev/null
tests/e2e/wine_smoke.sh build-win64/package

# Hardening: each step says how long it took.
step() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "-- $name: $((SECONDS - started)) s"
}
step "Sanitizers: every test and a 20-second demo run under ASan and UBSan" tools/sanitize.sh
step "Fuzzing: 60 seconds per target" tools/fuzz.sh 60
step "Soak: 30 seconds of the demo, resident memory may not grow by more than 4 MiB after 10 s" \
  tools/soak.sh build-test/Direct3D9App 30 4096
