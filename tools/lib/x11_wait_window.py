#!/usr/bin/python3
"""Prints the id of the first X11 window with the given name (WM_NAME), or
with --class of the given class (WM_CLASS), the moment it has it (xdotool's
--sync polls twice a second; this one watches the windows being made). With
--shown it waits until that window is also viewable; with --pid it gives up
once that process has ended. Exits 1 after the time limit or then.
  x11_wait_window.py [--class] [--shown] [--pid PID] NAME [SECONDS]"""
import argparse
import os
import select
import signal
import sys

from Xlib import X, Xatom, display, error


def alive(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def main() -> int:
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--class", dest="by_class", action="store_true")
    parser.add_argument("--shown", action="store_true")
    parser.add_argument("--pid", type=int)
    parser.add_argument("name")
    parser.add_argument("seconds", type=int, nargs="?", default=10)
    try:
        args = parser.parse_args()
    except SystemExit:
        print("usage: x11_wait_window.py [--class] [--shown] [--pid PID] NAME [SECONDS]", file=sys.stderr)
        return 2
    signal.alarm(args.seconds)
    dpy = display.Display()
    # Windows vanish while we look at them; their errors mean nothing here.
    dpy.set_error_handler(lambda *_: None)
    root = dpy.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    dpy.sync()

    def named(window) -> bool:
        try:
            if args.by_class:
                wm_class = window.get_wm_class()
                return wm_class is not None and wm_class[1] == args.name
            # Of any type: a message box's name is UTF8_STRING, not STRING.
            prop = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
            if prop is None or prop.format != 8:
                return False
            value = prop.value
            if isinstance(value, bytes):
                value = value.decode("utf-8", "replace")
            return value == args.name
        except error.XError:
            return False

    def shown(window) -> bool:
        try:
            return window.get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    found = None
    watch = X.PropertyChangeMask | (X.StructureNotifyMask if args.shown else 0)

    def look(window) -> bool:
        nonlocal found
        if found is None and named(window):
            found = window
        return found is not None and (not args.shown or shown(found))

    # A window made before we listened may be named only later: watch its
    # properties too before looking at its name. Under a window manager the
    # program's windows sit inside its frames, so the whole tree is watched.
    windows = []
    parents = [root]
    while parents:
        try:
            children = parents.pop().query_tree().children
        except error.XError:
            continue
        windows += children
        parents += children
    for window in windows:
        window.change_attributes(event_mask=watch)
    dpy.sync()
    for window in windows:
        if look(window):
            print(found.id, flush=True)
            return 0
    while True:
        while dpy.pending_events():
            event = dpy.next_event()
            if event.type == X.CreateNotify:
                # The name may come with the window or just after it.
                event.window.change_attributes(event_mask=watch)
                dpy.sync()
                window = event.window
            elif event.type in (X.PropertyNotify, X.MapNotify):
                window = event.window
            else:
                continue
            if (found is None or found.id == window.id) and look(window):
                print(found.id, flush=True)
                return 0
        # A window manager's frame, mapped after its client, maps no event
        # of the client's own.
        if found is not None and look(found):
            print(found.id, flush=True)
            return 0
        if args.pid is not None and not alive(args.pid):
            return 1
        select.select([dpy], [], [], 0.1)


if __name__ == "__main__":
    sys.exit(main())
