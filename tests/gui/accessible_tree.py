"""What the real-window tests share to meet the notebook over AT-SPI as a screen reader does.

Finding the program's window and its controls by role and name, pressing them, and listening to the
events the program sends while it is driven with the keyboard and the pointer.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WINDOW_TITLE = "Записная книжка"
TEXT_ROLES = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
BUTTON = (pyatspi.ROLE_PUSH_BUTTON,)
LIST_ROLES = (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def wait_for(what, find, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def the_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None:
            continue
        for j in range(app.childCount):
            top = app.getChildAtIndex(j)
            if top is not None and top.getRole() == pyatspi.ROLE_FRAME and top.name == WINDOW_TITLE:
                return app
    return None


def top_level(app, roles, name):
    for i in range(app.childCount):
        top = app.getChildAtIndex(i)
        if top is not None and top.getRole() in roles and top.name == name:
            return top
    return None


def control(window, roles, name):
    matches = [n for n in descendants(window) if n.getRole() in roles and n.name == name]
    if len(matches) != 1:
        fail("expected one %s named «%s», found %d" % ("/".join(map(str, roles)), name, len(matches)))
    return matches[0]


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("Press", "press", "click"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    fail("«%s» offers no press action, only %s" % (node.name, names))


def centre(node):
    """The middle of a control on the screen, where a click or the pointer goes."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True)


class Event:
    """One event as a screen reader receives it, with what it asked about the source right away."""

    def __init__(self, event):
        self.type = event.type
        self.source = event.source
        self.detail1 = event.detail1
        self.detail2 = event.detail2
        self.data = event.any_data
        self.role = event.source.getRole()
        self.name = event.source.name

    def __repr__(self):
        return "%s %s «%s» (%s, %s, %r)" % (self.type, self.role, self.name, self.detail1, self.detail2, self.data)


class EventLog:
    """Events from the program, kept in the order they came.

    On every event it walks from the source up to the application asking each object its index in
    its parent, as a screen reader does to place an object: that question is where an inconsistent
    accessible tree shows.
    """

    TYPES = ("object:", "focus:", "window:")

    def __init__(self, app):
        self.app = app
        self.events = []
        self._listener = self._record
        for kind in self.TYPES:
            pyatspi.Registry.registerEventListener(self._listener, kind)

    def _record(self, event):
        try:
            if event.host_application != self.app and event.source.getApplication() != self.app:
                return
            node = event.source
            for _ in range(20):
                if node is None or node.getRole() == pyatspi.ROLE_APPLICATION:
                    break
                node.getIndexInParent()
                node = node.parent
            self.events.append(Event(event))
        except Exception:  # an object gone by the time the event is read is no event to check
            pass

    def pump(self, seconds):
        """Lets events arrive for a while."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            time.sleep(0.01)

    def after(self, action, until=None, quiet=0.3, longest=5.0):
        """Runs the action and returns the events that came from it: those that arrive until
        `until` (a test of the events so far) holds and then none has come for `quiet` seconds, or
        for `longest` seconds in all."""
        self.pump(0.05)
        start = len(self.events)
        action()
        began = last = time.monotonic()
        seen = start
        while time.monotonic() - began < longest:
            self.pump(0.02)
            if len(self.events) != seen:
                seen = len(self.events)
                last = time.monotonic()
            if (until is None or until(self.events[start:])) and time.monotonic() - last >= quiet:
                break
        return self.events[start:]

    def close(self):
        for kind in self.TYPES:
            pyatspi.Registry.deregisterEventListener(self._listener, kind)


def focused(events):
    """The objects that got the focus, in order, from "focused" state changes."""
    return [e for e in events if e.type == "object:state-changed:focused" and e.detail1 == 1]
