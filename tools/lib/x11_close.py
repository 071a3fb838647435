#!/usr/bin/python3
"""Asks an X11 window to close, as a window manager's close button does."""
import sys

from Xlib import X, display, protocol


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: x11_close.py WINDOW_ID", file=sys.stderr)
        return 2
    dpy = display.Display()
    window = dpy.create_resource_object("window", int(sys.argv[1], 0))
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    # A round trip, not just a flush: an X server that finds a client's
    # socket hung up closes it without reading the requests still waiting
    # there, so a busy server would drop a close sent just before we exit.
    dpy.sync()
    dpy.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
