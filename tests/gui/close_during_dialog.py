"""Opens one of the notebook's dialogs over AT-SPI and returns once it shows, for the caller to
close the window under it. Usage: close_during_dialog.py warning|question|prompt
  warning: «Удалить» with no note selected; question: «Удалить» on the first note; prompt:
  «Редактировать» on the first note."""
import sys

import pyatspi

from accessible_tree import (BUTTON, LIST_ROLES, WINDOW_TITLE, control, fail, press, the_application, top_level,
                             wait_for)

DIALOGS = {"warning": ("Удалить", False, "Ошибка"),
           "question": ("Удалить", True, "Подтверждение"),
           "prompt": ("Редактировать", True, "Редактировать заметку")}
caption, select, title = DIALOGS[sys.argv[1]]

app = wait_for("the window on the accessibility bus", the_application)
window = top_level(app, (pyatspi.ROLE_FRAME,), WINDOW_TITLE)
if select and not control(window, LIST_ROLES, "Список заметок").queryTable().addRowSelection(0):
    fail("the list refused to select its first row")
press(control(window, BUTTON, caption))


def showing():
    dialog = top_level(app, (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG), title)
    return True if dialog is not None and dialog.getState().contains(pyatspi.STATE_SHOWING) else None


wait_for("the dialog «%s»" % title, showing)
print("%s: «%s» is open" % (sys.argv[1], title))
