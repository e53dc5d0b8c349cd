#!/usr/bin/env bash
# After the program ends, a note's text is in the notebook and nowhere else: no temporary file, no
# cache, no log, no settings file. The notebook is readable by its owner only.
# Usage: privacy_test.sh NOTEBOOK CLOSE_WINDOW
notebook=$1 close_window=$2
source "$(dirname "$0")/xvfb_session.sh"

export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp"
mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$TMPDIR"
stamp="$work/started"
touch "$stamp"
secret="secret$RANDOM$RANDOM"

start_xvfb
start_program "$notebook"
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
echo "privacy: the note is only in notebook.db (mode 600), no journal left"
