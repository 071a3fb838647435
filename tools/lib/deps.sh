#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
#   deps.sh run      build and run the demo (also headless, under Xvfb)
#   deps.sh web      build the demo for the browser and run it (also headless)
#   deps.sh test     everything the tests need, including the Windows cross build and the web build
set -euo pipefail

# On Wayland the window's title bar and close box are drawn by the program
# (libdecor), which only recommends the plugin that draws them; SDL shows
# its boxes there by running zenity, which nothing pulls in.
# xfonts-base: SDL draws its X11 message boxes (the start-up failures) with
# core X fonts; without them no box appears. The X server only recommends
# them, and recommendations are not installed here.
# python3-pil (Pillow) reads and writes the pictures: the counter read back
# from a screenshot (tools/lib/read_counter.py, run by tools/run.sh) and the
# tests' frame comparisons and scene checks (tools/capture/compare_images.py).
# python3-xlib: tools/lib/x11_wait_window.py sees the window the moment it
# is named, for the headless run and every test.
run_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libglx-mesa0 libfreetype-dev libfontconfig-dev fonts-liberation2 xfonts-base libgtest-dev libgmock-dev
  libbenchmark-dev xvfb xauth imagemagick xdotool python3 python3-pil python3-xlib libstb-dev libx11-dev libwayland-dev
  libdecor-0-plugin-1-cairo zenity)
# Emscripten's JavaScript tools need node-acorn; glcorearb.h (libgl-dev)
# names the OpenGL calls the device makes; Chromium shows the page.
# libstb-dev's stb_image decodes the sprite, on the desktop and in the page.
# googletest: its sources, built with emcc for the device tests in the page.
# firefox-esr: the page checked in a second browser, its WebGL2 on Mesa, under Xvfb (xvfb).
web_packages=(cmake ninja-build emscripten node-acorn nodejs chromium libgl-dev imagemagick python3 python3-pil libstb-dev googletest
  firefox-esr xvfb)
# libvulkan1 and mesa-vulkan-drivers (lavapipe): Wine's Vulkan, which
# DXVK's Direct3D 9 draws through in the frame comparison.
# gdb: e2e_clock reads the running program's clock and turn.
# openbox, fluxbox and wmctrl: the window under real window managers, and
# asked to maximise; openbox also for the Windows build's title under Wine.
# x11-xkb-utils: setxkbmap, for the runs under other keyboard layouts.
# weston: the Wayland runs.
test_packages=(python3 python3-pil python3-xlib fonts-dejavu-core g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine64 zip clang
  libclang-rt-14-dev x11-utils libvulkan1 mesa-vulkan-drivers openbox fluxbox wmctrl x11-xkb-utils weston gdb)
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

# Installed for the architecture asked for: NAME:ARCH for that one, a bare
# NAME for the machine's own (or for all). A bare NAME lists every installed
# architecture's copy, one line each (with i386 added, libgl1-mesa-dri has two).
native=$(dpkg --print-architecture)
installed() {
  local name=${1%%:*} arch=$native
  [[ $1 == *:* ]] && arch=${1#*:}
  local copies
  copies=$(dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null) || true
  grep -qxE "($arch|all) install ok installed" <<<"$copies"
}
missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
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
# Other installs (a fresh desktop's unattended upgrades) may hold apt's lock
# for minutes: wait for it rather than fail.
lock_wait=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock_wait[@]}" update -qq
# Through env: sudo drops the caller's environment. Debconf's warnings on a
# fresh system (no apt-utils, no terminal) say nothing about the install.
$sudo env DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes \
  apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
