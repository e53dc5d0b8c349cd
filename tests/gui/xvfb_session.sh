# Shared by the real-window tests: a private X server (or a headless Wayland compositor), a temporary
# home and helpers to drive the program as a user would. Source it; it cleans up after itself on exit.
set -euo pipefail

# A desktop session speaks UTF-8, and so does this one where the shell does not (no LANG, as in a bare
# root shell or a container): under such a locale xprop writes the title's letters as octal escapes,
# bash reads the text to type byte by byte, and Qt 6.8 switches to C.UTF-8 itself and says so on the
# program's standard error stream.
if [[ "$(locale charmap 2>/dev/null)" != UTF-8 ]]; then
    export LC_ALL=C.UTF-8
fi

work=$(mktemp -d /tmp/notebook-gui-XXXXXX)
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
xvfb_pid=""
compositor_pid=""
keyboard_pid=""
program_pid=""
bus_pid=""
bus_launcher_pid=""

# The program goes first, then what it talks to: the accessibility bus, the session bus, the display.
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n "$bus_launcher_pid" ]] && kill "$bus_launcher_pid" 2>/dev/null || true
    [[ -n "$bus_pid" ]] && kill "$bus_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    [[ -n "$keyboard_pid" ]] && kill "$keyboard_pid" 2>/dev/null || true
    [[ -n "$compositor_pid" ]] && kill "$compositor_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -s "$work/stderr" ]] && { echo "program's standard error:" >&2; cat "$work/stderr" >&2; }
    exit 1
}

start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        sleep 0.05
    done
    [[ -s "$work/display" ]] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
}

# A headless sway of our own, with no input devices, drawing in memory and without XWayland, so that a
# window can only be a native Wayland one; exports WAYLAND_DISPLAY and SWAYSOCK for the program and
# for swaymsg and wtype. sway refuses to run as root.
start_sway() {
    printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n' >"$work/sway.config"
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
    compositor_pid=$!
    local socket ipc
    for _ in $(seq 100); do
        socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
        ipc=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'sway-ipc.*.sock' | head -n 1)
        [[ -n "$socket" && -n "$ipc" ]] && break
        sleep 0.05
    done
    [[ -n "$socket" && -n "$ipc" ]] || fail "sway did not start: $(cat "$work/sway.log")"
    export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
    # A headless seat has no keyboard: each wtype brings one and takes it away when it ends, and a
    # seat left without a keyboard takes the keyboard focus from the window. One wtype that only
    # waits keeps a keyboard in the seat, as a real one stays plugged in.
    wtype -s 86400000 </dev/null >/dev/null 2>&1 &
    keyboard_pid=$!
}

# A session bus of our own with the accessibility bus on it, so nothing leaks to or from the user's
# desktop session; exports DBUS_SESSION_BUS_ADDRESS for the program and for whatever listens.
start_accessibility_bus() {
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus-address" 4>"$work/bus-pid"
    bus_pid=$(cat "$work/bus-pid")
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
    /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$work/at-spi.log" &
    bus_launcher_pid=$!
    local address=(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
    for _ in $(seq 100); do
        "${address[@]}" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    "${address[@]}" >/dev/null || fail "the accessibility bus did not start: $(cat "$work/at-spi.log")"
}

# Starts the program (a command that ends by exec-ing it, such as `env ... notebook`, is fine: the
# process must become the program) and waits for its window; sets $window and checks its title.
# The window is found by its process: under LANG=C, Qt writes the legacy WM_NAME in a mangled form
# that a search by name cannot match, so the title is read from _NET_WM_NAME, the one desktops show.
start_program() {
    QT_QPA_PLATFORM=xcb "$@" >"$work/stdout" 2>"$work/stderr" &
    program_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" | head -n 1) ||
        fail "the window did not appear"
    local title
    title=$(xprop -id "$window" _NET_WM_NAME)
    [[ "$title" == '_NET_WM_NAME(UTF8_STRING) = "Записная книжка"' ]] || fail "the window's title reads: $title"
}

# Closes the window as a window manager would and checks that the program ends with status 0.
close_and_expect_success() {
    "$close_window" "$window"
    local status=0
    timeout 10 tail --pid="$program_pid" -f /dev/null || fail "the program did not end after its window was closed"
    wait "$program_pid" || status=$?
    program_pid=""
    [[ $status -eq 0 ]] || fail "the program ended with status $status"
}

# Gives every non-ASCII character of the text a key of its own in the keymap, so that `xdotool type`
# finds a key for it: otherwise xdotool remaps one spare key per character while typing, and a busy
# client may read a character with the next one's mapping and lose it. Each call starts again from
# the first spare key: the keys that had no symbol before the first call, which later calls find
# mapped.
spare_keycodes=()
map_characters() {
    local text=$1
    if ((${#spare_keycodes[@]} == 0)); then
        mapfile -t spare_keycodes < <(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" { print $2 }')
    fi
    local spare=("${spare_keycodes[@]}")
    local -A mapped=()
    local i=0 ch code keysym
    while IFS= read -r -n1 ch; do
        [[ -z "$ch" || -n "${mapped[$ch]:-}" ]] && continue
        printf -v code '%d' "'$ch"
        ((code < 128)) && continue # the keymap has every ASCII character already
        printf -v keysym 'U%04X' "$code"
        xmodmap -e "keycode ${spare[$i]} = $keysym $keysym"
        mapped[$ch]=1
        i=$((i + 1))
    done <<<"$text"
}

# Types text into the focused window.
type_text() {
    map_characters "$1"
    xdotool type --delay 30 "$1"
}

# Starts the program once, so that it creates its notebook, and closes it; then stores the notes
# given, oldest first, a day apart, for the next start to show.
prepare_notebook() {
    local program=$1 day=1 date note
    shift
    start_program "$program"
    close_and_expect_success
    for note in "$@"; do
        printf -v date '2024-05-%02d 09:00:00' "$day"
        query "INSERT INTO notes (date, note) VALUES ('$date', '${note//\'/\'\'}')"
        day=$((day + 1))
    done
}

# Runs an SQL query on the notebook and prints the result.
query() { sqlite3 -batch "$HOME/notebook.db" "$1"; }

# As a user would: clicks into the note input, types the note, clicks «Добавить заметку», and waits
# until the note is the newest in the file.
add_note_by_typing() {
    local text=$1 newest='SELECT note FROM notes ORDER BY id DESC LIMIT 1'
    xdotool mousemove --window "$window" 200 30 click 1
    sleep 0.3
    type_text "$text"
    sleep 0.3
    xdotool mousemove --window "$window" 40 77 click 1
    for _ in $(seq 50); do
        [[ "$(query "$newest")" == "$text" ]] && return 0
        sleep 0.1
    done
    fail "the typed note is not in the file: '$(query "$newest")'"
}
