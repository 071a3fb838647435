#!/usr/bin/env bash
# Runs the Windows build under Wine and Xvfb: it must draw the same kind of
# picture as the native build and end with exit code 0 on Escape.
#   wine_smoke.sh PACKAGE_DIR (holding Direct3D9App.exe and Resource/)
set -uo pipefail
package=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
source "$here/picture.sh"

if [[ -z "${E2E_INSIDE_XVFB:-}" ]]; then
  export WINEPREFIX=${WINEPREFIX:-$(mktemp -d)/wine}
  export WINEDEBUG=-all,+msgbox WINEDLLOVERRIDES="mscoree,mshtml="
  exec env E2E_INSIDE_XVFB=1 "$here/../../tools/with_xvfb.sh" "$0" "$@"
fi

wineboot -i >/dev/null 2>&1
out=$(mktemp -d)
cd "$package"
wine Direct3D9App.exe 2>"$out/stderr" &
pid=$!
# Wine's window for a captionless WS_SYSMENU window carries no name: find it by class.
for _ in $(seq 60); do
  window=$(xdotool search --class 'direct3d9app.exe' 2>/dev/null | head -n 1)
  [[ -n "$window" ]] && break
  sleep 0.5
done
[[ -n "${window:-}" ]] || { cat "$out/stderr"; fail "the Windows build opened no window"; }
sleep 5
import -window root -crop 800x600+0+0 +repage "$out/wine.png"
cp "$out/wine.png" "$package/../wine-screenshot.png" 2>/dev/null || true
xdotool mousemove 400 300
xdotool key Escape
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  wineserver -k
  fail "the Windows build did not end on Escape"
fi
wait "$pid"
status=$?
grep -i 'msgbox' "$out/stderr" && fail "the Windows build showed a message box"
[[ $status -eq 0 ]] || fail "exit code $status"
check_scene_picture "$out/wine.png"
check_quadrants "$out/wine.png"
echo "PASS: the Windows build runs under Wine"
