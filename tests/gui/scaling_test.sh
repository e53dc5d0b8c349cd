#!/usr/bin/env bash
# The real window at the scale factors 1, 1.5 and 2: it opens at 640x480 logical pixels, so its
# size on screen grows with the factor, and a screenshot of each is kept for a look by eye.
# Whole captions at each factor are checked by the WholeCaptions tests; this shows them.
# Usage: scaling_test.sh NOTEBOOK CLOSE_WINDOW SCREENSHOT_DIR
notebook=$1 close_window=$2 screenshot_dir=$3
source "$(dirname "$0")/xvfb_session.sh"

start_xvfb
mkdir -p "$screenshot_dir"
# Stores one note, its values bound as parameters.
sqlite_note() {
    sqlite3 -batch "$HOME/notebook.db" ".parameter set :date '$1'" ".parameter set :note '$2'" \
        "INSERT INTO notes (date, note) VALUES (:date, :note)"
}

# A first run creates the notebook; a few notes make the list worth seeing at every factor.
start_program "$notebook"
close_and_expect_success
sqlite_note "2026-12-14 09:30:00" "Купить молоко и хлеб"
sqlite_note "2026-12-14 18:05:12" "Позвонить маме вечером"
sqlite_note "2026-12-15 08:15:44" "Записаться к врачу на пятницу"

for factor in 1 1.5 2; do
    QT_SCALE_FACTOR=$factor start_program "$notebook"
    width=$(awk -v f="$factor" 'BEGIN { printf "%d", 640 * f }')
    height=$(awk -v f="$factor" 'BEGIN { printf "%d", 480 * f }')
    # The window may map at its first size and take the scaled one a moment later.
    for _ in $(seq 50); do
        geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
        [[ "$geometry" == "${width}x${height}" ]] && break
        sleep 0.1
    done
    [[ "$geometry" == "${width}x${height}" ]] || fail "at factor $factor the window is $geometry, not ${width}x${height}"
    shot="$screenshot_dir/window-scale-$factor.png"
    import -window "$window" "$shot" || fail "could not take a screenshot at factor $factor"
    size=$(identify -format '%wx%h' "$shot")
    [[ "$size" == "${width}x${height}" ]] || fail "the screenshot at factor $factor is $size"
    close_and_expect_success
    echo "factor $factor: window ${geometry}, screenshot $shot"
done
