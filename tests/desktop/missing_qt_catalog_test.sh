#!/usr/bin/env bash
# The program on a machine without Qt's translation files: one line on the standard error stream
# names the Russian catalog it could not load, and the window still starts, creates the notebook and
# ends normally when closed. Hiding the files needs root and mount namespaces; without them the test
# reports itself skipped (exit status 77).
# Usage: missing_qt_catalog_test.sh NOTEBOOK CLOSE_WINDOW QT_TRANSLATIONS_DIR
notebook=$1 close_window=$2 translations=$3
if [[ $(id -u) -ne 0 ]] || ! unshare --mount true 2>/dev/null; then
    echo "skipped: hiding $translations needs root and mount namespaces"
    exit 77
fi
source "$(dirname "$0")/../gui/xvfb_session.sh"

start_xvfb
start_program env LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE= "$(dirname "$0")/without_qt_translations.sh" "$translations" "$notebook"
[[ -f "$HOME/notebook.db" ]] || fail "the program did not create $HOME/notebook.db"
close_and_expect_success

mapfile -t lines <"$work/stderr"
[[ ${#lines[@]} -eq 1 ]] || fail "expected one line on the standard error stream, got ${#lines[@]}"
[[ "${lines[0]}" == "notebook: "*"$translations/qtbase_ru.qm"* ]] ||
    fail "the line does not name the catalog $translations/qtbase_ru.qm"
echo "ok: without $translations the program said: ${lines[0]}"
echo "ok: and its window started, created the notebook and closed with status 0"
