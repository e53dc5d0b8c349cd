#!/usr/bin/env bash
# The list and the search field as a screen reader receives them while the keyboard goes through
# them (screen_reader_keys.py), on the notes the findings were made with; and no accessibility
# warning from the toolkit on the way.
# Usage: screen_reader_keys_test.sh NOTEBOOK CLOSE_WINDOW
notebook=$1 close_window=$2
source "$(dirname "$0")/xvfb_session.sh"
source "$(dirname "$0")/finding_notes.sh"

start_on_finding_notes "$notebook"
map_characters "молкуп"

# Another Python may come first on PATH; pyatspi is the system's. No bytecode is written into the sources.
timeout 90 /usr/bin/python3 -B "$(dirname "$0")/screen_reader_keys.py" || fail "the screen reader heard something wrong"
if grep -q "QAccessible" "$work/stderr"; then
    fail "the toolkit warned about its accessibility: $(grep "QAccessible" "$work/stderr" | sort | uniq -c)"
fi
close_and_expect_success
