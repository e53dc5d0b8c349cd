#!/usr/bin/env bash
# What the Orca screen reader says while a keyboard user (and, for the tool tip, a mouse) goes through
# the notebook: the list and the search, then adding (by Space and by Return), the empty-note
# warning, editing (accepted and cancelled) and deleting (answered «Нет» and «Да»). A developer's
# check, not part of `make test` (Orca takes tens of seconds to start and speaks on its own
# schedule). Orca runs headless: Xvfb with the small window manager Openbox (which gives the focus
# back to the window when a dialog closes, as on any desktop), a private session bus with the
# accessibility bus, speech-dispatcher with its silent "dummy" voice and ALSA on its null device,
# Russian messages. The transcript lists, for each step, the SPEECH OUTPUT lines of Orca's debug
# file, and ends with what the program wrote to its standard error.
# Usage: [ORCA_DEBUG_COPY=FILE] [STEP_PAUSE=SECONDS] orca_transcript.sh NOTEBOOK CLOSE_WINDOW [TRANSCRIPT_FILE]
#   e.g. tests/gui/orca_transcript.sh build/dev/src/window/notebook build/dev/tests/close_window
notebook=$1 close_window=$2 transcript=${3:-/dev/stdout}
"$(dirname "$0")/../../tools/install-deps.sh" "$(dirname "$0")/../../tools/debian-packages-screen-reader.txt"
source "$(dirname "$0")/xvfb_session.sh"
source "$(dirname "$0")/finding_notes.sh"

speech_pid="" orca_pid="" other_pid="" window_manager_pid=""
stop_orca() {
    [[ -n "$orca_pid" ]] && kill "$orca_pid" 2>/dev/null || true
    [[ -n "$window_manager_pid" ]] && kill "$window_manager_pid" 2>/dev/null || true
    [[ -n "$speech_pid" ]] && kill "$speech_pid" 2>/dev/null || true
    [[ -n "$other_pid" ]] && kill "$other_pid" 2>/dev/null || true
}
trap 'stop_orca; cleanup' EXIT

start_xvfb
openbox --sm-disable >"$work/openbox.out" 2>&1 &
window_manager_pid=$!
start_accessibility_bus

# No sound card here: every sound goes to ALSA's null device, and the dummy module only pretends.
cat >"$HOME/.asoundrc" <<'EOF'
pcm.!default { type null }
ctl.!default { type hw card 0 }
EOF
speech_config="$work/speech-dispatcher"
mkdir -p "$speech_config"
cat >"$speech_config/speechd.conf" <<'EOF'
AudioOutputMethod "alsa"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
LanguageDefaultModule "ru" "dummy"
EOF
speech-dispatcher --run-single --config-dir "$speech_config" --timeout 0 \
    --log-dir "$work" >"$work/speechd.out" 2>&1 &
speech_pid=$!

# Tool tips are spoken only when the user asks for them; the debug file is written line by line so
# that each step's speech can be cut out as soon as it is said.
orca_prefs="$work/orca"
mkdir -p "$orca_prefs"
cat >"$orca_prefs/orca-customizations.py" <<'EOF'
import orca.debug
import orca.settings
orca.settings.presentToolTips = True
if orca.debug.debugFile is not None:
    orca.debug.debugFile.reconfigure(line_buffering=True)
EOF
debug_file="$work/orca-debug.txt"
LANGUAGE=ru LANG=C.UTF-8 orca -u "$orca_prefs" --debug-file "$debug_file" >"$work/orca.out" 2>&1 &
orca_pid=$!
for _ in $(seq 300); do
    grep -q "SPEECH OUTPUT" "$debug_file" 2>/dev/null && break
    sleep 0.1
done
grep -q "SPEECH OUTPUT" "$debug_file" || fail "Orca said nothing on starting: $(tail -5 "$work/orca.out")"

prepare_notebook "$notebook" "${finding_notes[@]}"
start_program env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$notebook"
sleep 2

# Every utterance in Orca's debug file, one a line; a line break inside an utterance shows as «⏎».
utterances() {
    /usr/bin/python3 -c '
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
for said in re.findall(r"SPEECH OUTPUT: \x27(.*?)\x27 ?(?:voice=\w+)?\{\x27established\x27", text, re.S):
    print(re.sub(r"\n *", "⏎", said))
' "$debug_file"
}

said_so_far=$(utterances | wc -l)
# Runs one step (a command), waits for Orca to speak, and writes what it said under the step's name.
step() {
    local name=$1
    shift
    "$@"
    sleep "${STEP_PAUSE:-2}"
    local lines
    lines=$(utterances)
    {
        echo "== $name"
        tail -n "+$((said_so_far + 1))" <<<"$lines" | sed 's/^/   /'
    } >>"$transcript"
    said_so_far=$(wc -l <<<"$lines")
}
key() { xdotool key --delay 100 "$@"; }
click_search_field() { xdotool mousemove --window "$window" 300 112 click 1; }
type_one() { type_text "$1"; }

# Focus leaves for another window, one a screen reader can read (a second notebook on a notebook
# of its own), and comes back, as after switching windows: the field keeps its text unselected.
focus_another_window() {
    mkdir -p "$work/other-home"
    HOME="$work/other-home" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$notebook" >/dev/null 2>&1 &
    other_pid=$!
    other_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$other_pid" | head -n 1)
    xdotool windowmove "$other_window" 660 0 windowfocus --sync "$other_window"
}
focus_back() {
    xdotool windowfocus --sync "$window"
    "$close_window" "$other_window"
}

step "click into the search field" click_search_field
step "Tab into the list" key Tab
step "Down" key Down
step "Left" key Left
step "Right" key Right
step "Shift+Tab back to the search field" key shift+Tab
step "types «м»" type_one "м"
step "types «о»" type_one "о"
step "types «л»" type_one "л"
step "another window takes the focus" focus_another_window
step "focus comes back to the search field holding «мол»" focus_back
step "Tab into the list after «мол»" key Tab
step "Down" key Down
step "Shift+Tab back into the field with «мол» selected" key shift+Tab
step "Tab into the list from the selected «мол»" key Tab
rest_on_long_note() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove "$((X + 400))" "$((Y + 160))"
    sleep 0.3
    xdotool mousemove "$((X + 403))" "$((Y + 160))"
}
step "pointer rests on the long note" rest_on_long_note

# The actions, from the keyboard alone. The note input is the window's first control.
focus_note_input() { xdotool mousemove --window "$window" 200 30 click 1; }
step "click into the note input" focus_note_input
step "types «Купить хлеб»" type_one "Купить хлеб"
step "Ctrl+Tab to «Добавить заметку»" key ctrl+Tab
step "Space adds the note" key space
step "Shift+Tab back to the note input" key shift+Tab
step "types «Позвонить папе»" type_one "Позвонить папе"
step "Ctrl+Tab to «Добавить заметку»" key ctrl+Tab
step "Return adds the note" key Return
step "Return again, the input empty: the warning" key Return
step "Return closes the warning" key Return
step "Tab to «Очистить»" key Tab
step "Tab to the search field" key Tab
step "Tab into the list" key Tab
step "Tab to «Редактировать»" key Tab
step "Return opens the prompt" key Return
step "End, types « завтра»" key End
step "(typing)" type_one " завтра"
step "Return accepts the edit" key Return
step "Shift+Tab into the list" key shift+Tab
step "Tab back to «Редактировать»" key Tab
step "Return opens the prompt" key Return
step "Escape cancels the edit" key Escape
step "Tab to «Удалить»" key Tab
step "Return asks" key Return
step "Escape answers «Нет»" key Escape
step "Return asks again" key Return
step "Return answers «Да»" key Return

{
    echo "== the program's standard error"
    sed 's/^/   /' "$work/stderr"
} >>"$transcript"
# Orca's whole debug file, for a closer look at why it said what it said.
[[ -n "${ORCA_DEBUG_COPY:-}" ]] && cp "$debug_file" "$ORCA_DEBUG_COPY"
close_and_expect_success
