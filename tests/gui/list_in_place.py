"""The list in a real window stays where the user put it, and each row is as tall as its note.

Clicks on the cells and the arrow keys, sent with xdotool, must never scroll the list sideways: the
newest note's id stays at the list's left edge. The horizontal scroll bar still scrolls when its arrow is
clicked, and the list then stays at that place. Places and sizes are read from the screen through
AT-SPI. The notebook holds the notes of finding_notes.sh: the newest, of 250 characters, on top,
then the one of two lines, then a short one. Exits non-zero at the first thing that is off.
"""
import time

import pyatspi

from accessible_tree import LIST_ROLES, WINDOW_TITLE, control, fail, the_application, top_level, wait_for, xdotool

app = wait_for("the window on the accessibility bus", the_application)
window = top_level(app, (pyatspi.ROLE_FRAME,), WINDOW_TITLE)
notes = control(window, LIST_ROLES, "Список заметок")
table = notes.queryTable()


def box(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def id_x():
    """Where the id column starts on the screen: the newest note's id cell follows the scrolling."""
    return box(table.getAccessibleAt(0, 0)).x


def click_cell(row, column):
    cell = box(table.getAccessibleAt(row, column))
    list_box = box(notes)
    # The visible part of the cell: a note cell runs past the list's right edge.
    right = min(cell.x + cell.width, list_box.x + list_box.width - 20)
    xdotool("mousemove", (max(cell.x, list_box.x) + right) // 2, cell.y + cell.height // 2, "click", 1)
    # The toolkit scrolls to a clicked cell once the time for a double click has passed.
    time.sleep(0.8)


def key(name):
    xdotool("key", name)
    time.sleep(0.2)


def expect_id_at(x, what):
    if id_x() != x:
        fail("%s moved the ids from x=%d to x=%d" % (what, x, id_x()))


left_edge = box(notes).x
start = id_x()
if not left_edge <= start <= left_edge + 5:
    fail("the ids start at x=%d, not at the list's left edge x=%d" % (start, left_edge))

click_cell(0, 2)
if not table.isRowSelected(0):
    fail("a click on the newest note did not select its row")
expect_id_at(start, "a click on a note")
for name in ("Down", "Right", "Left", "End", "Up", "Home"):
    key(name)
    expect_id_at(start, name)
click_cell(2, 1)
expect_id_at(start, "a click on a date")
print("clicks and arrow keys: the ids stay at x=%d" % start)

# The scroll bar's right arrow, at the bottom right corner of the list, still scrolls by hand.
list_box = box(notes)
for _ in range(3):
    xdotool("mousemove", list_box.x + list_box.width - 8, list_box.y + list_box.height - 8, "click", 1)
    time.sleep(0.2)
by_hand = id_x()
if by_hand >= start:
    fail("clicking the scroll bar's arrow did not scroll the list: the ids stay at x=%d" % by_hand)
click_cell(1, 2)
expect_id_at(by_hand, "a click on a note after scrolling by hand")
key("Down")
expect_id_at(by_hand, "Down after scrolling by hand")
print("the scroll bar's arrow scrolls the ids to x=%d, and the list stays there" % by_hand)

heights = [box(table.getAccessibleAt(row, 0)).height for row in range(3)]
if heights[0] != heights[2] or heights[1] < heights[0] * 3 // 2:
    fail("the rows are %s pixels high; the two-line note (row 2) should be about twice the others" % heights)
print("row heights %s: the two-line note is taller, the others one line" % heights)
