#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
#   deps.sh run      build and run the demo (also headless, under Xvfb)
#   deps.sh web      build the demo for the browser and run it (also headless)
#   deps.sh test     everything the tests need, including the Windows cross build and the web build
set -euo pipefail

# xfonts-base: SDL draws its X11 message boxes (the start-up failures) with
# core X fonts; without them no box appears. The X server only recommends
# them, and recommendations are not installed here.
run_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libglx-mesa0 libfreetype-dev libfontconfig-dev fonts-liberation2 xfonts-base libgtest-dev libgmock-dev
  libbenchmark-dev xvfb xauth imagemagick xdotool python3 libstb-dev)
# Emscripten's JavaScript tools need node-acorn; glcorearb.h (libgl-dev)
# names the OpenGL calls the device makes; Chromium shows the page.
# libstb-dev's stb_image decodes the sprite, on the desktop and in the page.
# googletest: its sources, built with emcc for the device tests in the page.
# firefox-esr: the page checked in a second browser, its WebGL2 on Mesa, under Xvfb (xvfb).
web_packages=(cmake ninja-build emscripten node-acorn nodejs chromium libgl-dev imagemagick python3 libstb-dev googletest
  firefox-esr xvfb)
# libvulkan1 and mesa-vulkan-drivers (lavapipe): Wine's Vulkan, which
# DXVK's Direct3D 9 draws through in the frame comparison.
# gdb: e2e_clock reads the running program's clock and turn.
test_packages=(python3 python3-xlib fonts-dejavu-core g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine64 zip clang
  libclang-rt-14-dev x11-utils libvulkan1 mesa-vulkan-drivers gdb)
# Wine's 32-bit side, for the i686 package: its loader and libraries, and
# OpenGL, without which Wine's Direct3D 9 fails (libgl1:i386 is only a
# recommendation of wine32, so --no-install-recommends leaves it out).
i386_packages=(wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386)

add_i386=0
case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  test)
    wanted=("${run_packages[@]}" "${test_packages[@]}" "${web_packages[@]}")
    # Only where the kernel runs 32-bit programs, found out before anything
    # is installed (tools/test.sh says why it skips the i686 run otherwise).
    if "$(dirname "$0")/runs_i386.sh" >/dev/null; then
      wanted+=("${i386_packages[@]}")
      dpkg --print-foreign-architectures | grep -qx i386 || add_i386=1
    fi
    ;;
  *) echo "usage: $0 run|web|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
# npm comes with some Node packagings and separately with Debian's.
if [[ "${1:-run}" != run ]] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
[[ $add_i386 -eq 1 ]] && $sudo dpkg --add-architecture i386
$sudo apt-get update -qq
# Through env: sudo drops the caller's environment. Debconf's warnings on a
# fresh system (no apt-utils, no terminal) say nothing about the install.
$sudo env DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes \
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
