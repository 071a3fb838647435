#!/usr/bin/env bash
# Presses and releases a key on an X11 window the way a keyboard does: the
# window gets the input focus and the key is typed through XTEST. Events sent
# to the window itself (xdotool key --window) end in a BadWindow error when
# the key closes it, since the release is then addressed to a window that is
# gone.
#   x11_key.sh WINDOW KEY
set -u
timeout 5 xdotool windowfocus --sync "$1" || { echo "x11_key: could not give window $1 the focus" >&2; exit 1; }
exec xdotool key "$2"
