#!/usr/bin/python3
"""Prints the id of the first X11 window with the given name the moment it
has that name (xdotool's --sync polls twice a second; this one watches the
windows being made). Exits 1 after the time limit.
  x11_wait_window.py NAME [SECONDS]"""
import signal
import sys

from Xlib import X, display, error


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print("usage: x11_wait_window.py NAME [SECONDS]", file=sys.stderr)
        return 2
    name = sys.argv[1]
    signal.alarm(int(sys.argv[2]) if len(sys.argv) == 3 else 10)
    dpy = display.Display()
    # Windows vanish while we look at them; their errors mean nothing here.
    dpy.set_error_handler(lambda *_: None)
    root = dpy.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    dpy.sync()

    def named(window) -> bool:
        try:
            return window.get_wm_name() == name
        except error.XError:
            return False

    def found(window) -> int:
        print(window.id, flush=True)
        return 0

    # A window made before we listened may be named only later: watch its
    # properties too before looking at its name.
    windows = root.query_tree().children
    for window in windows:
        window.change_attributes(event_mask=X.PropertyChangeMask)
    dpy.sync()
    for window in windows:
        if named(window):
            return found(window)
    while True:
        event = dpy.next_event()
        if event.type == X.CreateNotify:
            # The name may come with the window or just after it.
            event.window.change_attributes(event_mask=X.PropertyChangeMask)
            dpy.sync()
            if named(event.window):
                return found(event.window)
        elif event.type == X.PropertyNotify and named(event.window):
            return found(event.window)


if __name__ == "__main__":
    sys.exit(main())
