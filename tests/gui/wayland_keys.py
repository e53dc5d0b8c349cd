"""A keyboard user's session in the native Wayland window, read as a screen reader and the compositor see it.

Types with wtype into the window sway focuses, and after each step waits for what AT-SPI says has
the focus and for what sway says the focused window is: a note added (Ctrl+Tab to «Добавить
заметку», Return), the warning an empty note brings and the focus back after it, the edit prompt
and the delete question with the focus back after each. The notebook is new and empty; the
program's pid is the first argument. Exits non-zero at the first thing that is off.
"""
import json
import subprocess
import sys
import time

import pyatspi

from accessible_tree import (BUTTON, LIST_ROLES, TEXT_ROLES, WINDOW_TITLE, EventLog, control, descendants, fail,
                             focused,
                             the_application, top_level, wait_for)

APP_ID = sys.argv[2]
program_pid = int(sys.argv[1])


def wtype(*arguments):
    subprocess.run(["wtype", *arguments], check=True)


def key(name, *modifiers):
    """Presses a key, with modifiers held. A modifier goes first on its own: wtype uploads a keymap
    with each call, and a client may drop the first key that comes with a new keymap."""
    wtype("-M", "shift", "-m", "shift")
    held = [part for modifier in modifiers for part in ("-M", modifier)]
    released = [part for modifier in modifiers for part in ("-m", modifier)]
    wtype(*held, "-k", name, *released)


def typed(text):
    wtype("-M", "shift", "-m", "shift")
    wtype(text)


def sway_windows():
    """The compositor's windows of the program: (app_id, title, focused) for each."""
    tree = json.loads(subprocess.run(["swaymsg", "-r", "-t", "get_tree"], check=True, capture_output=True,
                                     text=True).stdout)
    found = []

    def walk(node):
        if node.get("pid") == program_pid:
            found.append((node.get("app_id"), node.get("name"), node.get("focused")))
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(tree)
    return found


def window_of(node):
    """The top-level window an object is in."""
    while node is not None and node.parent is not None and node.parent.getRole() != pyatspi.ROLE_APPLICATION:
        node = node.parent
    return node


def focused_control(log):
    """The window and the object that last got the keyboard focus, as a screen reader follows it: by
    the focus events, since the toolkit's cells of a list can keep a focused state they no longer have."""
    log.pump(0.05)
    got = focused(log.events)
    if not got:
        return None
    try:
        return window_of(got[-1].source), got[-1].source
    except Exception:  # gone since: the next event tells
        return None


def expect(what, window_title, control_name=None):
    """Waits until the compositor's focused window is the program's one titled `window_title`,
    known by the app id, and AT-SPI's focus is in that window (on `control_name`, when given)."""
    seen = {}

    def reached():
        windows = sway_windows()
        focus = focused_control(log)
        seen["state"] = (windows, focus and (focus[0].name, focus[1].name, focus[1].getRoleName()))
        if (APP_ID, window_title, True) not in windows or focus is None or focus[0].name != window_title:
            return None
        if control_name is not None and focus[1].name != control_name:
            return None
        return windows, focus

    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        got = reached()
        if got is not None:
            windows, (top, node) = got
            print("%s: sway focuses %s; AT-SPI focus on «%s» (%s) in «%s»" %
                  (what, [w for w in windows if w[2]], node.name, node.getRoleName(), top.name), flush=True)
            return
        time.sleep(0.1)
    shown = [node.name for i in range(app.childCount) for node in descendants(app.getChildAtIndex(i))
             if node.getRole() == pyatspi.ROLE_LABEL and node.name]
    fail("%s: expected the focus in «%s» on «%s»; sway's windows and AT-SPI's focus last were %s; labels: %s" %
         (what, window_title, control_name, seen.get("state"), shown))


def notes_in_list(window):
    table = control(window, LIST_ROLES, "Список заметок").queryTable()
    return [table.getAccessibleAt(row, 2).name for row in range(table.nRows)]


def wait_for_notes(window, expected, what):
    wait_for("%s: the list to show %s" % (what, expected),
             lambda: True if notes_in_list(window) == expected else None, seconds=10)
    print("%s: the list shows %s" % (what, expected))


app = wait_for("the window on the accessibility bus", the_application)
window = top_level(app, (pyatspi.ROLE_FRAME,), WINDOW_TITLE)
log = EventLog(app)
for name in ("Добавить заметку", "Редактировать", "Удалить"):
    control(window, BUTTON, name)
note_input = control(window, TEXT_ROLES, "Новая заметка")

windows = sway_windows()
if windows != [(APP_ID, WINDOW_TITLE, True)]:
    fail("sway shows the program's windows as %s, not one focused window with app_id %s" % (windows, APP_ID))
print("the compositor's window: app_id %s, title «%s»" % windows[0][:2])

# The focus the window starts with came before anything listened for its event.
if not note_input.getState().contains(pyatspi.STATE_FOCUSED):
    fail("the note input has no focus at start")
typed("Купить молоко")
key("Tab", "ctrl")
expect("Ctrl+Tab out of the note input", WINDOW_TITLE, "Добавить заметку")
key("Return")
wait_for_notes(window, ["Купить молоко"], "Return on «Добавить заметку»")

key("Return")
expect("Return with the note input empty", "Ошибка")
key("Return")
expect("Return on the warning", WINDOW_TITLE, "Добавить заметку")

# Tab goes on through «Очистить» and the search field to the list, which selects its first row.
for _ in range(3):
    key("Tab")
expect("Tab into the list", WINDOW_TITLE)
key("Tab")
expect("Tab to «Редактировать»", WINDOW_TITLE, "Редактировать")
key("Return")
expect("Return on «Редактировать»", "Редактировать заметку")
key("a", "ctrl")
typed("Купить хлеб")
key("Return")
expect("Return in the edit prompt", WINDOW_TITLE, "Редактировать")
wait_for_notes(window, ["Купить хлеб"], "the edit confirmed")

# The edit refilled the list, which leaves nothing selected: back into the list, which selects the
# row under its cursor, and on past «Редактировать» to «Удалить».
key("Tab", "shift")
expect("Shift+Tab back into the list", WINDOW_TITLE)
key("Tab")
expect("Tab to «Редактировать» again", WINDOW_TITLE, "Редактировать")
key("Tab")
expect("Tab to «Удалить»", WINDOW_TITLE, "Удалить")
key("Return")
expect("Return on «Удалить»", "Подтверждение")
key("Return")
expect("Return on the question", WINDOW_TITLE)
wait_for_notes(window, [], "the delete confirmed")
