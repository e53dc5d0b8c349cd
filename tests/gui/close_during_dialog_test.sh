#!/usr/bin/env bash
# The window closed by the window manager while one of its dialogs is open: the warning, the question
# before a deletion and the edit prompt. Each time the program ends with status 0, as after any close,
# and the dialog counts as cancelled: the note stays as it was.
# Usage: close_during_dialog_test.sh NOTEBOOK CLOSE_WINDOW
notebook=$1 close_window=$2
source "$(dirname "$0")/xvfb_session.sh"

start_xvfb
start_accessibility_bus
prepare_notebook "$notebook" "Купить молоко"

for dialog in warning question prompt; do
    start_program env LANG=C LC_ALL=C LANGUAGE= QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$notebook"
    # Another Python may come first on PATH; pyatspi is the system's. No bytecode is written into the sources.
    timeout 60 /usr/bin/python3 -B "$(dirname "$0")/close_during_dialog.py" "$dialog" ||
        fail "the $dialog did not open"
    close_and_expect_success
    [[ "$(query 'SELECT id, note FROM notes')" == "1|Купить молоко" ]] ||
        fail "closing the window during the $dialog changed the notes: $(query 'SELECT id, note FROM notes')"
done
echo "the window closed with each dialog open, and the program ended"
