"""What a screen reader receives while a keyboard user goes through the search field and the list.

Drives the real window with xdotool and checks the events and answers the program gives over
AT-SPI, the way Orca receives them: which row has the focus on entering the list, how the search
field's text and selection are read, the count of notes after each search, and the tool tip of a
note the list cuts. The notebook holds the notes of finding_notes.sh (ids 1 to 3, newest last),
and every character typed here has a key of its own (map_characters). Exits non-zero at the first
thing that is off.
"""
import pyatspi

from accessible_tree import (LIST_ROLES, TEXT_ROLES, WINDOW_TITLE, EventLog, centre, control, fail, focused,
                             the_application, top_level, wait_for, xdotool)

app = wait_for("the window on the accessibility bus", the_application)
window = top_level(app, (pyatspi.ROLE_FRAME,), WINDOW_TITLE)
search = control(window, TEXT_ROLES, "Поиск заметок")
notes = control(window, LIST_ROLES, "Список заметок")
table = notes.queryTable()
log = EventLog(app)


def key(*names):
    return lambda: xdotool("key", "--delay", 100, *names)


def typed(text):
    return lambda: xdotool("type", "--delay", 30, text)


def qt_version(app):
    """The toolkit's version as the application reports it, as numbers: (6, 4, 2)."""
    try:
        return tuple(int(part) for part in app.get_toolkit_version().split(".")[:2])
    except (AttributeError, ValueError):
        return (0, 0)


# From Qt 6.8 on the program says its texts as announcements, which the toolkit sends; before, as a
# change of the focused object's description, which it sends itself (screen_reader_announcement.cpp).
ANNOUNCEMENTS = qt_version(app) >= (6, 8)
SAID = "object:announcement" if ANNOUNCEMENTS else "object:property-change:accessible-description"


def said(events):
    """The events that make a screen reader say a text: a description change with an empty text is
    not said."""
    return [e for e in events if e.type == SAID and e.data]


def announced(events):
    return bool(said(events))


def counted(action):
    """The events of an action that refills the list: up to its count, and a while after it, long
    enough for a second count to show."""
    return log.after(action, until=announced, quiet=0.6)


def expect_focus_on(events, node, what):
    got = focused(events)
    if not got or got[-1].source != node:
        fail("%s: the focus went last to %s, not to %s; events: %s" % (what, got[-1] if got else "nothing", node,
                                                                       events))


def expect_row_focused(events, row, note_id, what):
    """The last object to get the focus is the id cell of `row`, and the row is note `note_id`.

    The toolkit makes a new accessible object for a cell each time one is asked for, so the cell is
    known by its place in the table, not by being the same object."""
    got = focused(events)
    if not got or got[-1].role != pyatspi.ROLE_TABLE_CELL or got[-1].source.parent != notes:
        fail("%s: the focus went last to %s, not to a row of the list; events: %s" %
             (what, got[-1] if got else "nothing", events))
    cell = got[-1].source
    index = cell.getIndexInParent()
    place = (table.getRowAtIndex(index), table.getColumnAtIndex(index))
    if place != (row, 0) or cell.name != note_id:
        fail("%s: the focus is on cell %s «%s», not on row %d, note %s" % (what, place, cell.name, row, note_id))
    print("%s: the focus is on row %d, note %s" % (what, row + 1, cell.name))


def expect_count(events, heard, what):
    """One text said about the focused search field: the count."""
    changes = said(events)
    if [(e.source, e.data) for e in changes] != [(search, heard)]:
        fail("%s: expected the field to announce «%s» once, got %s" % (what, heard, changes))
    if not search.getState().contains(pyatspi.STATE_FOCUSED):
        fail("%s: the count went to the search field while it had no focus" % what)
    if not ANNOUNCEMENTS and search.description != heard:
        fail("%s: the field describes itself as «%s» after announcing «%s»" % (what, search.description, heard))
    print("%s: the focused search field announces «%s»" % (what, heard))


def expect_text_read_whole(expected):
    """Every offset of the field's text lies in one attribute run that covers the whole text."""
    text = search.queryText()
    if text.getText(0, -1) != expected:
        fail("the search field holds «%s», not «%s»" % (text.getText(0, -1), expected))
    for offset in range(len(expected)):
        _, start, end = text.getAttributeRun(offset, False)
        if (start, end) != (0, len(expected)):
            fail("at offset %d the field's attribute run is %d-%d, not 0-%d" % (offset, start, end, len(expected)))
    print("the search field's «%s» is one attribute run, 0-%d" % (expected, len(expected)))


# The field gets the focus by a click, which also makes the window the active one.
x, y = centre(search)
expect_focus_on(log.after(lambda: xdotool("mousemove", x, y, "click", 1)), search, "click into the search field")

# Tab from the field into the list: the newest note is read, and with nothing selected before, it is
# the selected one, which «Редактировать» and «Удалить» act on; Down reads the next.
expect_row_focused(log.after(key("Tab")), 0, "3", "Tab into the list")
if table.nSelectedRows != 1 or table.getSelectedRows()[0] != 0:
    fail("entering the list selected rows %s, not the row read" % list(table.getSelectedRows()))
expect_row_focused(log.after(key("Down")), 1, "2", "Down")
for side in ("Left", "Right"):
    moved = focused(log.after(key(side)))
    if moved:
        fail("%s moved the focus to %s" % (side, moved))

# Typing a search: after each refill the focused field announces how many notes the list shows.
expect_focus_on(log.after(key("shift+Tab")), search, "Shift+Tab back to the search field")
for letter, heard in (("м", "3 заметки"), ("о", "2 заметки"), ("л", "2 заметки")):
    expect_count(counted(typed(letter)), heard, "types «%s»" % letter)
expect_text_read_whole("мол")

# The same entry into the list after the search, which left no row current.
expect_row_focused(log.after(key("Tab")), 0, "3", "Tab into the list after «мол»")
expect_row_focused(log.after(key("Down")), 1, "1", "Down")

# Shift+Tab selects the field's text; the screen reader must hear of the focus before the selection,
# or it reads the selection as a change of another control, then the field with it again.
events = log.after(key("shift+Tab"))
expect_focus_on(events, search, "Shift+Tab into the field with «мол»")
last_focus = max(i for i, e in enumerate(events) if e in focused(events) and e.source == search)
early = [e for e in events[:last_focus] if e.type == "object:text-selection-changed"]
if early:
    fail("the field's selection changed before its focus was reported: %s" % events)
selection = search.queryText().getSelection(0)
if tuple(selection) != (0, 3):
    fail("the field's selection is %s, not the whole «мол»" % (selection,))
print("Shift+Tab into the field: focus reported first, then the whole «мол» selected")

# Typing fast: one count, for the list as the last key left it, not one per key.
expect_count(counted(typed("куп")), "1 заметка", "types «куп» quickly over the selection")
expect_count(counted(key("BackSpace", "BackSpace", "BackSpace", "x")), "Заметок нет",
             "types «x» instead")
expect_count(counted(key("BackSpace")), "3 заметки", "empties the field")


# The pointer rests on the newest note, which the list cuts: its tool tip is reported as showing.
def rest_on_long_note():
    cell = table.getAccessibleAt(0, 2).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = cell.x + 200, cell.y + cell.height // 2
    xdotool("mousemove", x, y)
    log.pump(0.3)
    xdotool("mousemove", x + 3, y)


def tip_shown(events):
    return any(e.type == "object:state-changed:showing" and e.role == pyatspi.ROLE_TOOL_TIP for e in events)


shown = [e for e in log.after(rest_on_long_note, until=tip_shown)
         if e.type == "object:state-changed:showing" and e.detail1 == 1 and e.role == pyatspi.ROLE_TOOL_TIP]
long_note = table.getAccessibleAt(0, 2).name
if len(shown) != 1 or shown[0].name.strip() != long_note:
    fail("resting on the long note reported %s as shown, not its tool tip" % shown)
print("resting on the long note: its tool tip is reported as showing, with the whole note")
log.close()
