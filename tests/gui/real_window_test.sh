#!/usr/bin/env bash
# The built program in a real X window: it creates its notebook, shows its window, takes a note typed
# and added with the mouse, and ends with status 0 when its window is closed.
# Usage: real_window_test.sh NOTEBOOK CLOSE_WINDOW SCREENSHOT_DIR
notebook=$1 close_window=$2 screenshot_dir=$3
source "$(dirname "$0")/xvfb_session.sh"

start_xvfb
start_program "$notebook"

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ "$geometry" == "640x480" ]] || fail "the window is $geometry, not 640x480"

[[ -f "$HOME/notebook.db" ]] || fail "notebook.db was not created in the home directory"
objects=$(query "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT GLOB 'notes_fts_*' ORDER BY name" | tr '\n' ',')
[[ "$objects" == "table notes,trigger notes_delete,table notes_fts,trigger notes_insert,trigger notes_update,table sqlite_sequence," ]] ||
    fail "unexpected schema: $objects"
mode=$(stat -c %a "$HOME/notebook.db")
[[ "$mode" == "600" ]] || fail "notebook.db has mode $mode"

add_note_by_typing "Купить молоко"
sleep 0.3

mkdir -p "$screenshot_dir"
import -window "$window" "$screenshot_dir/window.png" || fail "could not take a screenshot"

close_and_expect_success
echo "real window: schema created, note added by typing and clicking, screenshot in $screenshot_dir/window.png, exit status 0"
