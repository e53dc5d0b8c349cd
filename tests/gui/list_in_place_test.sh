#!/usr/bin/env bash
# The list in a real window, clicked and moved through with the keys (list_in_place.py): it never
# scrolls sideways by itself, its scroll bar still does by hand, and each row is as tall as its note.
# Usage: list_in_place_test.sh NOTEBOOK CLOSE_WINDOW
notebook=$1 close_window=$2
source "$(dirname "$0")/xvfb_session.sh"
source "$(dirname "$0")/finding_notes.sh"

start_on_finding_notes "$notebook"

# Another Python may come first on PATH; pyatspi is the system's. No bytecode is written into the sources.
timeout 60 /usr/bin/python3 -B "$(dirname "$0")/list_in_place.py" || fail "the list moved or sized its rows wrongly"
close_and_expect_success
