#!/usr/bin/env bash
# The real window as a screen reader meets it: a private D-Bus session with the accessibility bus,
# Qt's AT-SPI bridge switched on, and a walk over the accessible tree in screen_reader_walk.py.
# The program runs under an English locale, so the Russian the walk hears from the toolkit's dialogs
# comes from the Russian catalog the program loads by name, not from the locale.
# Usage: screen_reader_test.sh NOTEBOOK CLOSE_WINDOW
notebook=$1 close_window=$2
source "$(dirname "$0")/xvfb_session.sh"

start_xvfb
start_accessibility_bus

# Every step execs the next, so the process started is the program's own.
start_program env LANG=C LC_ALL=C LANGUAGE= QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$notebook"
if [[ -s "$work/stdout" ]]; then cat "$work/stdout"; fi

# Another Python may come first on PATH; pyatspi is the system's. No bytecode is written into the sources.
timeout 60 /usr/bin/python3 -B "$(dirname "$0")/screen_reader_walk.py" || fail "the screen reader walk failed"
[[ "$(query 'SELECT note FROM notes')" == "Купить хлеб" ]] || fail "the note added through AT-SPI is not in the file"

close_and_expect_success
