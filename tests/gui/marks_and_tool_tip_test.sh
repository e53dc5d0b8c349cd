#!/usr/bin/env bash
# The real window under Xvfb: a typed search marks the matched words in the list (a screenshot is
# kept), and resting the pointer on a row whose note the cell cuts shows the toolkit's tool tip
# over that row.
# Usage: marks_and_tool_tip_test.sh NOTEBOOK CLOSE_WINDOW SCREENSHOT_DIR
notebook=$1 close_window=$2 screenshot_dir=$3
source "$(dirname "$0")/xvfb_session.sh"

start_xvfb
start_program "$notebook"
mkdir -p "$screenshot_dir"

# Notes written while the program runs; the search below reads them afresh.
query "INSERT INTO notes (date, note) VALUES
    ('2024-05-01 09:00:00', 'Купить молоко, хлеб и сыр, а ещё яблоки, груши, сливы, виноград и большую коробку конфет к чаю для гостей'),
    ('2024-05-02 09:00:00', 'Позвонить маме в субботу'),
    ('2024-05-03 09:00:00', 'Молочный коктейль: банан, мёд, холодное молоко
и щепотка корицы — рецепт от бабушки'),
    ('2024-05-04 09:00:00', 'Milk and honey: a smoothie with MOLASSES for the morning run')"

xdotool mousemove --window "$window" 300 112 click 1
sleep 0.3
type_text "мол"
sleep 0.5
import -window "$window" "$screenshot_dir/search-marks.png" || fail "could not take a screenshot"

# The list shows the two notes with «мол…» words, newest first; the multi-line one on top fits its
# two-line row. Rest the pointer on the second, cut at the column's edge, and wait for the tool tip.
eval "$(xdotool getwindowgeometry --shell "$window")"
row_x=$((X + 400)) row_y=$((Y + 191))
xdotool mousemove "$row_x" "$row_y"
sleep 0.3
xdotool mousemove "$((row_x + 3))" "$row_y"
tip=""
for _ in $(seq 40); do
    for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
        [[ "$id" == "$window" ]] && continue
        tip=$id
    done
    [[ -n "$tip" ]] && break
    sleep 0.1
done
[[ -n "$tip" ]] || fail "no tool tip appeared over the row"
eval "$(xdotool getwindowgeometry --shell "$tip" | sed 's/^/TIP_/')"
(( TIP_Y > row_y - 40 && TIP_Y < row_y + 60 && TIP_X > row_x - 300 && TIP_X < row_x + 100 )) ||
    fail "the tool tip is at ${TIP_X},${TIP_Y} (${TIP_WIDTH}x${TIP_HEIGHT}), not over the row at ${row_x},${row_y}"
(( TIP_HEIGHT > 30 )) || fail "the tool tip is ${TIP_HEIGHT} px high, not the long note's two lines"
import -window root -crop "640x480+${X}+${Y}" "$screenshot_dir/tool-tip.png" || fail "could not take a screenshot"

close_and_expect_success
echo "marks and tool tip: screenshots in $screenshot_dir/search-marks.png and tool-tip.png; tool tip ${TIP_WIDTH}x${TIP_HEIGHT} at ${TIP_X},${TIP_Y}"
