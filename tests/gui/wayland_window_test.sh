#!/usr/bin/env bash
# The built program as a native Wayland window in a headless sway, driven by keyboard alone
# (wayland_keys.py): the compositor knows it by the desktop entry's id, and a note added, the
# warning, the edit prompt and the delete question each give the focus back to the window. Closed
# by the compositor, the program ends with status 0 and writes nothing to its standard error.
# Usage: wayland_window_test.sh NOTEBOOK APP_ID
set -euo pipefail
notebook=$1 app_id=$2
here=$(cd "$(dirname "$0")" && pwd)

# The toolkit's Wayland platform leaves protocol objects and clipboard offers to the end of the
# process, where LeakSanitizer reports them without a name (only its slow unwinder, at three times
# the test's time, traces them into Qt's Wayland client). In the sanitizer build this test leaves
# leaks to the other window tests and keeps every other check of the sanitizers.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

# sway refuses to run as root. As root (as in CI) the test runs again as the user nobody, on copies
# of the program and of these scripts, which nobody may not be able to reach where they are.
if [[ $EUID -eq 0 ]]; then
    copy=$(mktemp -d /tmp/notebook-wayland-XXXXXX)
    trap 'rm -rf "$copy"' EXIT
    cp "$notebook" "$copy/notebook"
    cp "$here"/{wayland_window_test.sh,xvfb_session.sh,accessible_tree.py,wayland_keys.py} "$copy/"
    chmod -R a+rX "$copy"
    status=0
    runuser -u nobody -- "$copy/wayland_window_test.sh" "$copy/notebook" "$app_id" || status=$?
    exit "$status"
fi

source "$here/xvfb_session.sh"
start_sway
start_accessibility_bus

QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$notebook" >"$work/stdout" 2>"$work/stderr" &
program_pid=$!
# Another Python may come first on PATH; pyatspi is the system's. No bytecode is written into the sources.
timeout 90 /usr/bin/python3 -B "$here/wayland_keys.py" "$program_pid" "$app_id" ||
    fail "the keyboard session in the Wayland window went wrong (sway: $(tail -n 5 "$work/sway.log"))"

swaymsg "[pid=$program_pid] kill" >/dev/null
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "the program did not end after sway closed its window"
status=0
wait "$program_pid" || status=$?
program_pid=""
[[ $status -eq 0 ]] || fail "the program ended with status $status"
# Two kinds of line are the test's own tools talking to the toolkit, and every other line still
# fails it. Each wtype call is a new virtual keyboard, which the compositor makes the seat's
# keyboard before wtype has uploaded its keymap; the toolkit's Wayland platform (from Qt 6.8 on)
# warns once for the "no keymap" it is sent then, where a user's keyboard comes with its keymap.
# The AT-SPI library of Debian unstable first asks an application for a bus of its own, which the
# toolkit's bridge does not offer (Qt 6.11 says so once); the library then talks over the shared bus.
written=$(grep -v -x -e 'qt.qpa.wayland: unknown keymap format: 0' \
    -e 'qt.accessibility.atspi: AtSpiAdaptor::applicationInterface does not implement "GetApplicationBusAddress" "/org/a11y/atspi/accessible/root"' \
    "$work/stderr" || true)
[[ -z "$written" ]] || fail "the program wrote to its standard error stream"

# Closed by the compositor while its warning is open, the window still ends the program.
QT_QPA_PLATFORM=wayland "$notebook" >"$work/stdout" 2>"$work/stderr" &
program_pid=$!
wait_for_window() {
    local title=$1
    for _ in $(seq 100); do
        swaymsg -r -t get_tree | grep -q -F "\"name\": \"$title\"" && return 0
        sleep 0.1
    done
    fail "sway never showed the window «$title»"
}
wait_for_window "Записная книжка"
# The focus starts in the empty note input: Ctrl+Tab to «Добавить заметку», Return opens the warning.
# A modifier goes first on its own each time: a client may drop the first key after a new keymap.
wtype -M shift -m shift && wtype -M ctrl -k Tab -m ctrl
wtype -M shift -m shift && wtype -k Return
wait_for_window "Ошибка"
swaymsg "[pid=$program_pid title=\"^Записная книжка\$\"] kill" >/dev/null
timeout 10 tail --pid="$program_pid" -f /dev/null ||
    fail "the program did not end after sway closed its window while the warning was open"
status=0
wait "$program_pid" || status=$?
program_pid=""
[[ $status -eq 0 ]] || fail "closed while the warning was open, the program ended with status $status"
echo "wayland: app_id $app_id; added, warned, edited and deleted by keyboard, the focus back each time; closed with status 0, also while the warning was open"
