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

desktop_entry="$share/applications/$app_id.desktop"
metainfo="$share/metainfo/$app_id.metainfo.xml"

# A key of the desktop entry's main group, such as Name or Name[ru].
desktop_key() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$(sed 's/[][]/\\&/g' <<<"$1")=//p" "$desktop_entry"; }

# The AppStream <name> in the given language; "" for the untranslated one.
metainfo_name() {
    /usr/bin/python3 -c '
import sys, xml.etree.ElementTree as tree
lang_key = "{http://www.w3.org/XML/1998/namespace}lang"
names = [n.text for n in tree.parse(sys.argv[1]).getroot().findall("name") if n.get(lang_key, "") == sys.argv[2]]
print(names[0] if names else "")' "$metainfo" "$1"
}

# What a software centre lists and what the menu shows are the same name, in English and in Russian.
names_agree() {
    local language key desktop metadata status=0
    for language in "" ru; do
        key=Name${language:+[$language]}
        desktop=$(desktop_key "$key") metadata=$(metainfo_name "$language")
        if [[ -z "$desktop" || "$desktop" != "$metadata" ]]; then
            echo "desktop entry $key='$desktop', AppStream name${language:+ ($language)}='$metadata'"
            status=1
        fi
    done
    return $status
}

# The icon is named after the application id, so no other package's icon can take its place, and
# the theme has it at every size, each picture as large as its folder says.
icon_is_the_app_id() {
    local icon size status=0
    icon=$(desktop_key Icon)
    [[ "$icon" == "$app_id" ]] || { echo "Icon=$icon"; status=1; }
    [[ -s "$share/icons/hicolor/scalable/apps/$app_id.svg" ]] || { echo "no scalable/apps/$app_id.svg"; status=1; }
    for size in 16 24 32 48 64 128 256; do
        [[ "$(file -b "$share/icons/hicolor/${size}x$size/apps/$app_id.png" 2>&1)" == *"$size x $size"* ]] ||
            { echo "no ${size}x$size picture at ${size}x$size/apps/$app_id.png"; status=1; }
    done
    return $status
}

# The AppStream metadata valid as appstreamcli judges it at its most pedantic (its notes, the
# "I:" lines, do not make it invalid), with one exception: the project publishes no web site (see
# debian/source/lintian-overrides), so there is no homepage to name, which appstream 1.0 and later
# warn about (url-homepage-missing). Any other warning or error fails.
metainfo_valid() {
    local output
    output=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) && return 0
    if grep -E '^[EW]: ' <<<"$output" | grep -q -v -E '^W: [^ ]+: url-homepage-missing$' ||
        ! grep -q -E '^W: [^ ]+: url-homepage-missing$' <<<"$output"; then
        echo "$output"
        return 1
    fi
}

licence_is_mit() { grep -q '^MIT License$' "$source_dir/LICENSE" && grep -q 'Записная книжка authors' "$source_dir/LICENSE"; }

# name | command
cases=(
    "LICENSE holds the MIT licence|licence_is_mit"
    "program installed|test -x $root/usr/bin/notebook"
    "icon named after the application id, at every size|icon_is_the_app_id"
    "desktop entry|desktop-file-validate $desktop_entry"
    "desktop entry and AppStream metadata give the same names|names_agree"
    "AppStream metadata|metainfo_valid"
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
