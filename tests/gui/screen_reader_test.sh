#!/usr/bin/env bash
# The real window as a screen reader meets it: a private D-Bus session with the accessibility bus,
# Qt's AT-SPI bridge switched on, and a walk over the accessible tree in screen_reader_walk.py.
# The program runs under an English locale, so the Russian the walk hears from the toolkit's dialogs
# comes from the Russian catalog the program loads by name, not from the locale.
# Usage: screen_reader_test.sh NOTEBOOK CLOSE_WINDOW
notebook=$1 close_window=$2
source "$(dirname "$0")/xvfb_session.sh"

bus_pid="" launcher_pid=""
stop_buses() {
    [[ -n "$launcher_pid" ]] && kill "$launcher_pid" 2>/dev/null || true
    [[ -n "$bus_pid" ]] && kill "$bus_pid" 2>/dev/null || true
}
trap 'cleanup_program_first; stop_buses; cleanup' EXIT
cleanup_program_first() { [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true; }

start_xvfb

# A session bus of our own, so nothing leaks to or from the user's desktop session.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus-address" 4>"$work/bus-pid"
bus_pid=$(cat "$work/bus-pid")
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$work/at-spi.log" &
launcher_pid=$!
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.1
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
    fail "the accessibility bus did not start: $(cat "$work/at-spi.log")"

# Every step execs the next, so the process started is the program's own.
start_program env LANG=C LC_ALL=C LANGUAGE= QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$notebook"
if [[ -s "$work/stdout" ]]; then cat "$work/stdout"; fi

# Another Python may come first on PATH; pyatspi is the system's.
timeout 60 /usr/bin/python3 "$(dirname "$0")/screen_reader_walk.py" || fail "the screen reader walk failed"
[[ "$(query 'SELECT note FROM notes')" == "Купить хлеб" ]] || fail "the note added through AT-SPI is not in the file"

close_and_expect_success
