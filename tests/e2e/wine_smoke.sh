#!/usr/bin/env bash
# Runs a Windows build under Wine and Xvfb, the same checks for the x86_64
# build and for the i686 package offered to users, with every D3DX DLL of
# Wine's switched off, as on a Windows that has no DirectX runtime installed.
#   wine_smoke.sh PACKAGE_DIR [D3DX_PROGRAM]
# PACKAGE_DIR holds Direct3D9App.exe and Resource/. D3DX_PROGRAM, a program
# that imports d3dx9_43.dll, must then fail to start: proof that D3DX is off.
# scene: a window of 800 x 600, frame included, as it was created, whose
#   client area shows the scene in all four quarters and the frame-rate
#   counter; Escape ends it with exit code 0.
# sprite_missing: without Resource/particle.bmp the program shows its two
#   boxes, one after the other, and ends with exit code 0 once they are closed.
# title: under a window manager (openbox) the window has a title bar, drawn
#   by openbox within those 800 x 600, and its title is the name it was
#   created with, "Direct3D9App"; Escape ends it with exit code 0.
# close_box: a click on the title bar's close box ends it with exit code 0.
# Both run in one Wine prefix, made here, after the packages are installed.
set -uo pipefail
package=$(readlink -f "$1")
d3dx_program=${2:+$(readlink -f "$2")}
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/lib.sh
source "$here/lib.sh"

if [[ -z "${E2E_INSIDE_XVFB:-}" ]]; then
  export WINEPREFIX=${WINEPREFIX:-$(mktemp -d)/wine}
  # 64-bit whichever loader Debian's wine starts (the 32-bit one once wine32
  # is installed), so both builds run in it.
  # No D3DX: every d3dx9, d3dx10 and d3dx11 DLL Wine has, disabled.
  d3dx=$(echo d3dx9_{24..43} d3dx10_{33..43} d3dx11_{42,43} | tr ' ' ,)
  export WINEDEBUG=-all,+msgbox WINEDLLOVERRIDES="mscoree,mshtml=;$d3dx=d" WINEARCH=win64
  exec env E2E_INSIDE_XVFB=1 "$e2e_tools/lib/with_xvfb.sh" "$0" "$@"
fi

out=$(mktemp -d)
wm=""
# Never leave the program, its Wine or the window manager behind, whatever
# happens to the test.
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; wineserver -k 2>/dev/null; [[ -n "$wm" ]] && kill "$wm" 2>/dev/null; rm -rf "$out"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
machine=$(x86_64-w64-mingw32-objdump -f "$package/Direct3D9App.exe" 2>/dev/null | sed -n 's/.*file format //p')
echo "package: $package ($machine)"
echo "WINEDLLOVERRIDES=$WINEDLLOVERRIDES"

if [[ -n $d3dx_program ]]; then
  mkdir -p "$out/d3dx"
  cp "$d3dx_program" "$out/d3dx/"
  (cd "$out/d3dx" && WINEDEBUG=err+module timeout 120 wine "$(basename "$d3dx_program")" out.bmp) >"$out/d3dx.log" 2>&1
  d3dx_status=$?
  grep -q 'Library d3dx9_43.dll (which is needed by .*) not found' "$out/d3dx.log" && [[ $d3dx_status -ne 0 ]] ||
    fail "$(basename "$d3dx_program") started with exit code $d3dx_status although Wine's D3DX is off: $(tail -n 5 "$out/d3dx.log")"
  echo "PASS: no D3DX: $(basename "$d3dx_program"), which imports d3dx9_43.dll, does not start (exit code $d3dx_status)"
fi

# Starts the program from a folder; sets pid.
start() { start_in "$1" wine Direct3D9App.exe; }

# Wine's programs end within 15 s; one that does not is ended with its server.
exit_seconds=15
kill_program() { wineserver -k; }

# The program's window once shown, as Wine places it: the window named as
# the program names it (Wine's input-method window, of the same class, is
# named "Default IME").
find_window() { wait_window --shown Direct3D9App 60; }

# Sets x, y, w and h to the window's client area on the screen, as Wine
# places it.
client_area() {
  local info
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
}

# Wine puts the client area where Win32 does: inside an 800 x 600 window at
# 0,0, below the caption, with borders of one width left, right and below.
check_outer_size() {
  client_area "$1"
  [[ $w -lt 800 && $h -lt 600 && $y -gt $x ]] &&
    ((2 * x + w == 800 && y + h + x == 600)) ||
    fail "the client area ${w}x${h}+${x}+${y} is not that of an 800 x 600 window with a caption at 0,0"
}

# Sets extents to the frame openbox gives the window (left, right, top,
# bottom), once it has a title bar.
frame_extents() {
  extents=()
  for _ in $(seq 100); do
    read -r -a extents < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ,)
    [[ ${#extents[@]} -eq 4 && ${extents[2]} -gt 0 ]] && return 0
    sleep 0.1
  done
  fail "openbox gave the window no title bar (_NET_FRAME_EXTENTS ${extents[*]:-none})"
}

# A message box: a window named by its caption.
find_box() { wait_window "$1" 60; }

# scene
start "$package"
window=$(find_window) || { cat "$out/stderr"; fail "the Windows build opened no window"; }
check_outer_size "$window"
# Wine and the first frames may take a while on a loaded machine: the
# picture is taken again until it shows the scene, for up to a minute. The
# 800 x 600 back buffer is scaled into the client area, and back for the
# checks.
shown_at=$SECONDS
wait_for_scene 60 "$out/wine.png" "${w}x${h}+${x}+${y}"
echo "picture taken $((SECONDS - shown_at)) s after the window appeared"
cp "$out/wine.png" "$package/../wine-screenshot-$(basename "$package").png" 2>/dev/null || true
xdotool mousemove 400 300
press_key "$window" Escape
wait_exit "after Escape"
grep -i 'msgbox' "$out/stderr" && fail "the Windows build showed a message box"
[[ $status -eq 0 ]] || fail "exit code $status after Escape; stderr: $(tail -n 20 "$out/stderr")"
check_scene_picture "$out/wine.png"
check_quadrants "$out/wine.png"
echo "PASS: scene (window $window, client area ${w}x${h}+${x}+${y} of 800 x 600), exit code 0 on Escape"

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
  press_key "$box" Return
  for _ in $(seq 50); do
    [[ "$(xdotool search --name "^$caption\$" 2>/dev/null | head -n 1)" == "$box" ]] || break
    sleep 0.1
  done
done
wait_exit "after its boxes"
[[ $status -eq 0 ]] || fail "exit code $status after the boxes; stderr: $(tail -n 20 "$out/stderr")"
[[ $(grep -c 'msgbox' "$out/stderr") -eq 2 ]] || fail "Wine logged other boxes: $(grep msgbox "$out/stderr")"
echo "PASS: sprite_missing: boxes \"${expected[0]}: ${expected[1]}\" and \"${expected[2]}: ${expected[3]}\", exit code 0"

# title
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2>/dev/null || fail "openbox did not start"
  sleep 0.1
done
start "$package"
# The program's visible window, named so in both of its names.
titled=$(wait_window --shown Direct3D9App 60) || fail "no window titled \"Direct3D9App\" under openbox"
names=""
until=$((SECONDS + 60))
until grep -q '_NET_WM_NAME(UTF8_STRING) = "Direct3D9App" WM_NAME(.*) = "Direct3D9App"' <<<"$names"; do
  ((SECONDS < until)) || fail "window $titled under openbox is not titled \"Direct3D9App\" in both names: $names"
  sleep 0.1
  names=$(xprop -id "$titled" _NET_WM_NAME WM_NAME 2>/dev/null | tr '\n' ' ')
done
# Decorated: Wine asks for a title bar and openbox gives the window a frame
# (its extents: left, right, top, bottom).
decorations=$(xprop -id "$titled" _MOTIF_WM_HINTS | sed -n 's/.* = \(.*\)/\1/p' | cut -d, -f3)
((decorations & 0x8)) || fail "Wine asks openbox for no title bar (_MOTIF_WM_HINTS decorations ${decorations:-none})"
frame_extents "$titled"
check_outer_size "$titled"
# openbox's frame, around the client area, lies within the 800 x 600.
frame_x=$((x - extents[0])) frame_y=$((y - extents[2]))
frame_w=$((w + extents[0] + extents[1])) frame_h=$((h + extents[2] + extents[3]))
((frame_x >= 0 && frame_y >= 0 && frame_x + frame_w <= 800 && frame_y + frame_h <= 600)) ||
  fail "openbox's frame ${frame_w}x${frame_h}+${frame_x}+${frame_y} reaches beyond the 800 x 600 window"
# The picture with its title bar, once the scene is drawn and openbox has
# drawn the title bar (hardly a dark pixel in it).
title_bar="${w}x${extents[2]}+${x}+${frame_y}"
for _ in $(seq 30); do
  import -window root "$out/title.png"
  warm=$(convert "$out/title.png" -crop "${w}x${h}+${x}+${y}" +repage -fx 'r > 0.5 && r > b + 0.3 ? 1 : 0' \
    -format '%[fx:mean*w*h]' info:)
  dark=$(convert "$out/title.png" -crop "$title_bar" +repage -fx 'r + g + b < 0.3 ? 1 : 0' -format '%[fx:mean]' info:)
  awk -v n="$warm" -v d="$dark" 'BEGIN { exit !(n > 200 && d < 0.2) }' && break
  sleep 2
done
awk -v n="$warm" 'BEGIN { exit !(n > 200) }' || fail "no scene under openbox ($warm orange-red pixels)"
awk -v d="$dark" 'BEGIN { exit !(d < 0.2) }' || fail "no title bar drawn at $title_bar (a fraction $dark of it dark)"
cp "$out/title.png" "$package/../wine-title-$(basename "$package").png" 2>/dev/null || true
xdotool windowactivate --sync "$titled" 2>/dev/null
press_key "$titled" Escape
wait_exit "after Escape under openbox"
[[ $status -eq 0 ]] || fail "exit code $status after Escape under openbox"
echo "PASS: title: \"Direct3D9App\" under openbox (window $titled, client area ${w}x${h}+${x}+${y}, frame ${frame_w}x${frame_h}+${frame_x}+${frame_y}, extents ${extents[*]}), exit code 0 on Escape"

# close_box: openbox's close button, the title bar's last, a square as high
# as the title bar less its padding; Wine turns the click into Win32's close
# request, whose default processing ends the program.
start "$package"
window=$(find_window) || { cat "$out/stderr"; fail "the Windows build opened no window under openbox"; }
frame_extents "$window"
client_area "$window"
click_x=$((x + w - extents[2] / 2)) click_y=$((y - extents[2] / 2))
xdotool mousemove "$click_x" "$click_y" click 1
wait_exit "after a click on its close box at $click_x,$click_y"
[[ $status -eq 0 ]] || fail "exit code $status after the close box"
echo "PASS: close_box: a click at $click_x,$click_y ends it with exit code 0"
echo "PASS: the Windows build runs under Wine"
