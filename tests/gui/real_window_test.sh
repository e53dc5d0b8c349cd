#!/usr/bin/env bash
# The built program in a real X window: it creates its notebook (readable by its owner only) and
# shows its window, takes notes typed and added with the mouse, and ends with status 0 when its
# window is closed. Afterwards a note's text is in the notebook and nowhere else: no temporary
# file, no cache, no log, no settings file, no journal. Desktops know the window as the program of
# its desktop entry: its WM_CLASS is the one the entry names, and it carries the icon of the theme.
# Usage: real_window_test.sh NOTEBOOK CLOSE_WINDOW SCREENSHOT_DIR RENDERED_ICONS_DIR DESKTOP_ENTRY
notebook=$1 close_window=$2 screenshot_dir=$3 rendered_icons=$4 desktop_entry=$5
source "$(dirname "$0")/xvfb_session.sh"

export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp"
mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$TMPDIR"
stamp="$work/started"
touch "$stamp"
secret="secret$RANDOM$RANDOM"

# The icons installed for this user alone, as a local install puts them (the build renders them at
# the theme's sizes); the theme's description is the system's.
for size_dir in "$rendered_icons"/*x*; do
    mkdir -p "$XDG_DATA_HOME/icons/hicolor/${size_dir##*/}/apps"
    cp "$size_dir"/*.png "$XDG_DATA_HOME/icons/hicolor/${size_dir##*/}/apps/"
done

start_xvfb
start_program "$notebook"

wm_class=$(xprop -id "$window" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[[ -n "$startup_class" ]] || fail "the desktop entry names no StartupWMClass"
[[ "$wm_class" == "WM_CLASS(STRING) = \"notebook\", \"$startup_class\"" ]] ||
    fail "the window's $wm_class does not match the desktop entry's StartupWMClass=$startup_class"
icon_sizes=$(xprop -id "$window" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]* x [0-9]*\)).*/\1/p' | sort -n | paste -sd ,)
# Without an icon of its own the window carries none (the toolkit sets no default).
[[ "$icon_sizes" == *"48 x 48"* ]] || fail "the window carries no icon from the theme: '$icon_sizes'"

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ "$geometry" == "640x480" ]] || fail "the window is $geometry, not 640x480"

[[ -f "$HOME/notebook.db" ]] || fail "notebook.db was not created in the home directory"
objects=$(query "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT GLOB 'notes_fts_*' ORDER BY name" | tr '\n' ',')
[[ "$objects" == "table notes,trigger notes_delete,table notes_fts,trigger notes_insert,trigger notes_update,table sqlite_sequence," ]] ||
    fail "unexpected schema: $objects"

add_note_by_typing "Купить молоко"
sleep 0.3
mkdir -p "$screenshot_dir"
import -window "$window" "$screenshot_dir/window.png" || fail "could not take a screenshot"

add_note_by_typing "$secret"
close_and_expect_success

mode=$(stat -c %a "$HOME/notebook.db")
[[ "$mode" == "600" ]] || fail "notebook.db has mode $mode"
[[ ! -e "$HOME/notebook.db-journal" ]] || fail "a journal was left behind"

elsewhere=$(grep -rl --binary-files=text -- "$secret" "$work" | grep -v -x -- "$HOME/notebook.db" || true)
[[ -z "$elsewhere" ]] || fail "the note's text is also in: $elsewhere"
shared=$(find /tmp /var/tmp /dev/shm -xdev -type f -newer "$stamp" -not -path "$work/*" -readable 2>/dev/null |
    xargs -r grep -l --binary-files=text -- "$secret" 2>/dev/null || true)
[[ -z "$shared" ]] || fail "the note's text is in shared folders: $shared"
echo "real window: $wm_class, icons $icon_sizes; schema created, notes added by typing and clicking, screenshot in $screenshot_dir/window.png," \
    "exit status 0; the note is only in notebook.db (mode 600), no journal left"
