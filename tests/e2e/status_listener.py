"""Prints, one per line, what assistive technology hears from the program: the role and name of
each window it shows ("window<TAB>ROLE<TAB>NAME"), and each change of an accessible name
("changed<TAB>ROLE<TAB>NAME"), until SECONDS have passed.
status_listener.py SECONDS"""
import sys

import pyatspi
from gi.repository import GLib


def ours(accessible):
    app = accessible.get_application() if accessible is not None else None
    return app is not None and "pelmarok" in (app.name or "").lower()


def on_name_change(event):
    try:
        if ours(event.source):
            print(f"changed\t{event.source.getRoleName()}\t{event.source.name}", flush=True)
    except Exception:  # An object gone before it was asked about.
        pass


seen = set()


def print_new_windows():
    try:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and "pelmarok" in (app.name or "").lower():
                for window in app:
                    line = f"window\t{window.getRoleName()}\t{window.name}"
                    if line not in seen:
                        seen.add(line)
                        print(line, flush=True)
    except Exception:  # A window gone while it was listed.
        pass
    return True


pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
GLib.timeout_add(200, print_new_windows)
GLib.timeout_add_seconds(int(sys.argv[1]), pyatspi.Registry.stop)
print("listening", flush=True)
pyatspi.Registry.start()
