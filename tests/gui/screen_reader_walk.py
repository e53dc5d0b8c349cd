"""Walks the notebook's accessible tree over AT-SPI the way a screen reader does, and drives it.

Finds every control by its role and name, adds a note through the accessible text and action
interfaces, reads the list's headings and cells, and reads the warning that an empty note brings.
Prints what a screen reader hears for each control. Exits non-zero on the first thing that is off.
"""
import pyatspi

from accessible_tree import (BUTTON, LIST_ROLES, TEXT_ROLES, WINDOW_TITLE, control, descendants, fail, press,
                             the_application, top_level, wait_for)

NOTE = "Купить хлеб"


def heard(node):
    """What a screen reader announces: the name, the role and the description when there is one."""
    words = "%s, %s" % (node.name, node.getRoleName())
    if node.description:
        words += ", " + node.description
    return words


app = wait_for("the window on the accessibility bus", the_application)
window = top_level(app, (pyatspi.ROLE_FRAME,), WINDOW_TITLE)
note_input = control(window, TEXT_ROLES, "Новая заметка")
add = control(window, BUTTON, "Добавить заметку")
clear = control(window, BUTTON, "Очистить")
search = control(window, TEXT_ROLES, "Поиск заметок")
notes = control(window, LIST_ROLES, "Список заметок")
edit = control(window, BUTTON, "Редактировать")
delete = control(window, BUTTON, "Удалить")


def closed(app, title):
    """True once the dialog titled `title` is off the screen. The program keeps each dialog, hidden,
    between uses: a closed one stays among the application's windows, no longer showing."""
    dialog = top_level(app, (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG), title)
    return True if dialog is None or not dialog.getState().contains(pyatspi.STATE_SHOWING) else None


print("window: " + heard(window))
for node in (note_input, add, clear, search, notes, edit, delete):
    print("control: " + heard(node))
for node, expected in ((note_input, "До 255 символов; Ctrl+Tab переходит к кнопкам"),
                       (search, "Список сужается по мере ввода"),
                       (notes, "Новые заметки сверху")):
    if node.description != expected:
        fail("«%s» has description «%s»" % (node.name, node.description))
if not note_input.getState().contains(pyatspi.STATE_MULTI_LINE):
    fail("the note input is not announced as multi-line")

# An empty note: the warning is read with its title, message and button, then dismissed.
press(add)
warning = wait_for("the warning", lambda: top_level(app, (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG), "Ошибка"))
labels = [n.name for n in descendants(warning) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
print("warning: %s; says: %s" % (heard(warning), " | ".join(labels)))
if "Заметка не может быть пустой!" not in labels:
    fail("the warning does not say that the note is empty: %s" % labels)
ok = control(warning, BUTTON, "OK")
print("warning button: " + heard(ok))
press(ok)
wait_for("the warning to close", lambda: closed(app, "Ошибка"))

# A note typed through the text interface and added through the button's action.
note_input.queryEditableText().setTextContents(NOTE)
press(add)
table = notes.queryTable()
wait_for("the new row", lambda: True if table.nRows == 1 else None)
headings = [table.getColumnHeader(c).name for c in range(table.nColumns)]
print("list headings: " + " | ".join(headings))
if headings != ["ID", "Дата", "Заметка"]:
    fail("list headings are %s" % headings)
cells = [table.getAccessibleAt(0, c).name for c in range(table.nColumns)]
print("list row 1: " + " | ".join(cells))
if cells[0] != "1" or cells[2] != NOTE or len(cells[1]) != len("2024-01-01 10:00:00"):
    fail("the first row reads %s" % cells)
if note_input.queryText().getText(0, -1) != "":
    fail("the note input was not emptied after adding")

# Choosing the row through the list's selection and pressing «Удалить» brings the question,
# read with its title, text and both answers; «Нет» keeps the note.
if not table.addRowSelection(0):
    fail("the list refused to select its first row")
press(delete)
question = wait_for("the question",
                    lambda: top_level(app, (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG), "Подтверждение"))
labels = [n.name for n in descendants(question) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
answers = [n.name for n in descendants(question) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
print("question: %s; says: %s; answers: %s" % (heard(question), " | ".join(labels), " | ".join(answers)))
if "Удалить выбранную заметку?" not in labels or sorted(answers) != ["Да", "Нет"]:
    fail("the question reads %s with answers %s" % (labels, answers))
press(control(question, BUTTON, "Нет"))
wait_for("the question to close", lambda: closed(app, "Подтверждение"))
if table.nRows != 1:
    fail("answering «Нет» changed the list")
print("screen reader walk: every control found by role and name")
