#!/usr/bin/env bash
# The files the platform reads besides the program, as `cmake --install` lays them out: each checked
# with the tool a distribution or desktop uses on it. Every case runs; every failure is reported.
# Usage: platform_files_test.sh SOURCE_DIR BUILD_DIR APP_ID
set -uo pipefail
source_dir=$1 build_dir=$2 app_id=$3

work=$(mktemp -d /tmp/notebook-platform-XXXXXX)
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
share="$root/usr/share"

# A manual page renders with no warning from man or groff, and shows the given text.
man_page_renders() {
    local page=$1 expected=$2
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/man.out" 2>"$work/man.err" || return 1
    [[ ! -s "$work/man.err" ]] || { cat "$work/man.err"; return 1; }
    grep -q -- "$expected" "$work/man.out" || { echo "no \"$expected\" in the rendered page"; return 1; }
}

licence_is_mit() { grep -q '^MIT License$' "$source_dir/LICENSE" && grep -q 'Записная книжка authors' "$source_dir/LICENSE"; }

# name | command
cases=(
    "LICENSE holds the MIT licence|licence_is_mit"
    "program installed|test -x $root/usr/bin/notebook"
    "icon installed|test -s $share/icons/hicolor/scalable/apps/notebook.svg"
    "desktop entry|desktop-file-validate $share/applications/$app_id.desktop"
    "AppStream metadata|appstreamcli validate --no-net --pedantic $share/metainfo/$app_id.metainfo.xml"
    "English manual page|man_page_renders $share/man/man1/notebook.1 'takes no options'"
    "Russian manual page in Cyrillic|man_page_renders $share/man/ru/man1/notebook.1 'Записная книжка'"
)

failures=0
for entry in "${cases[@]}"; do
    name=${entry%%|*} command=${entry#*|}
    if output=$(eval "$command" 2>&1); then
        echo "ok: $name"
    else
        echo "FAIL: $name: $command" >&2
        [[ -n "$output" ]] && printf '%s\n' "$output" >&2
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
