#!/usr/bin/env bash
# Runs a Windows build under Wine and Xvfb, the same checks for the x86_64
# build and for the i686 package offered to users.
#   wine_smoke.sh PACKAGE_DIR (holding Direct3D9App.exe and Resource/)
# scene: an 800 x 600 window with the scene in all four quarters and the
#   frame-rate counter; Escape ends it with exit code 0.
# sprite_missing: without Resource/particle.bmp the program shows its two
#   boxes, one after the other, and ends with exit code 0 once they are closed.
# Both run in one Wine prefix, made here, after the packages are installed.
set -uo pipefail
package=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
source "$here/picture.sh"

if [[ -z "${E2E_INSIDE_XVFB:-}" ]]; then
  export WINEPREFIX=${WINEPREFIX:-$(mktemp -d)/wine}
  # 64-bit whichever loader Debian's wine starts (the 32-bit one once wine32
  # is installed), so both builds run in it.
  export WINEDEBUG=-all,+msgbox WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  exec env E2E_INSIDE_XVFB=1 "$here/../../tools/with_xvfb.sh" "$0" "$@"
fi

out=$(mktemp -d)
pid=""
# Never leave the program or its Wine behind, whatever happens to the test.
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$out"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
machine=$(x86_64-w64-mingw32-objdump -f "$package/Direct3D9App.exe" 2>/dev/null | sed -n 's/.*file format //p')
echo "package: $package ($machine)"

# Starts the program from a folder; sets pid.
start() {
  (cd "$1" && exec wine Direct3D9App.exe) 2>"$out/stderr" &
  pid=$!
}

# Waits for the program to end; sets status.
wait_exit() {
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    wineserver -k
    fail "$1"
  fi
  wait "$pid"
  status=$?
  pid=""
}

# The program's window: Wine on a bare X server leaves a captionless
# WS_SYSMENU window without a name, so it is found by its class (the
# program's file name) and its size.
find_window() {
  local id
  for _ in $(seq 120); do
    for id in $(xdotool search --class 'direct3d9app.exe' 2>/dev/null); do
      if xdotool getwindowgeometry "$id" 2>/dev/null | grep -q 'Geometry: 800x600'; then
        echo "$id"
        return 0
      fi
    done
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

# A message box: a window named by its caption.
find_box() {
  local id
  for _ in $(seq 120); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

# scene
start "$package"
window=$(find_window) || { cat "$out/stderr"; fail "the Windows build opened no 800 x 600 window"; }
# Wine and the first frames may take a while on a loaded machine: the
# picture is taken again until it shows the scene, for up to a minute.
for attempt in $(seq 30); do
  sleep 2
  import -window root -crop 800x600+0+0 +repage "$out/wine.png"
  (check_scene_picture "$out/wine.png" && check_quadrants "$out/wine.png") >/dev/null 2>&1 && break
done
echo "picture taken $((2 * attempt)) s after the window appeared"
cp "$out/wine.png" "$package/../wine-screenshot-$(basename "$package").png" 2>/dev/null || true
xdotool mousemove 400 300
xdotool key Escape
wait_exit "the Windows build did not end on Escape"
grep -i 'msgbox' "$out/stderr" && fail "the Windows build showed a message box"
[[ $status -eq 0 ]] || fail "exit code $status after Escape; stderr: $(tail -n 20 "$out/stderr")"
check_scene_picture "$out/wine.png"
check_quadrants "$out/wine.png"
echo "PASS: scene (window $window, 800 x 600), exit code 0 on Escape"

# sprite_missing
work=$out/no-sprite
mkdir -p "$work"
cp -r "$package/." "$work/"
rm "$work/Resource/particle.bmp"
start "$work"
expected=("PSystem" "D3DXCreateTextureFromFile() - FAILED" "Error" "Setup() - FAILED")
for ((i = 0; i < ${#expected[@]}; i += 2)); do
  caption=${expected[i]}
  text=${expected[i + 1]}
  box=$(find_box "$caption") || { cat "$out/stderr"; fail "no \"$caption\" box appeared"; }
  sleep 0.5
  # Modal: while this box is up, no later box has been shown.
  [[ $(grep -c 'msgbox' "$out/stderr") -eq $((i / 2 + 1)) ]] ||
    fail "with box \"$caption\" up, Wine logged $(grep -c 'msgbox' "$out/stderr") boxes: $(grep msgbox "$out/stderr")"
  grep 'msgbox' "$out/stderr" | tail -n 1 | grep -qF "$text" ||
    fail "box \"$caption\" does not say \"$text\": $(grep msgbox "$out/stderr" | tail -n 1)"
  xdotool key --window "$box" Return 2>/dev/null
  for _ in $(seq 50); do
    [[ "$(xdotool search --name "^$caption\$" 2>/dev/null | head -n 1)" == "$box" ]] || break
    sleep 0.1
  done
done
wait_exit "the Windows build did not end after its boxes"
[[ $status -eq 0 ]] || fail "exit code $status after the boxes; stderr: $(tail -n 20 "$out/stderr")"
[[ $(grep -c 'msgbox' "$out/stderr") -eq 2 ]] || fail "Wine logged other boxes: $(grep msgbox "$out/stderr")"
echo "PASS: sprite_missing: boxes \"${expected[0]}: ${expected[1]}\" and \"${expected[2]}: ${expected[3]}\", exit code 0"
echo "PASS: the Windows build runs under Wine"
