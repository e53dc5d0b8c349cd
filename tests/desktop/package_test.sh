#!/usr/bin/env bash
# The built Debian package as a user gets it. Its control fields and contents first; then, as root,
# Debian's own test of it (debian/tests, run by autopkgtest on this machine: installs the package
# and starts the program under a private X server as an ordinary user), and a purge that must leave
# nothing behind, even when a step fails.
# Usage: package_test.sh CHANGES
set -euo pipefail
changes=$(realpath "$1")
out=$(dirname "$changes")
deb="$out/$(sed -n 's/^ [0-9a-f]\{32\} [0-9]\+ [^ ]\+ [^ ]\+ \(notebook_[^ ]*\.deb\)$/\1/p' "$changes")"
[[ -f "$deb" ]] || { echo "FAIL: $changes names no notebook .deb" >&2; exit 1; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Control fields: the name, dependencies from the libraries the program links plus what it loads
# (Qt's platform plugins, Qt's Russian catalog), and the static library's source it was built with.
# ICU's library package carries its version in its name (libicu72, libicu76, ...): the one expected
# is the one the ICU headers the program was built with belong to.
[[ "$(dpkg-deb -f "$deb" Package)" == "notebook" ]] || fail "package name is $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
icu=$(dpkg-query -f '${Depends}' -W "libicu-dev:$(dpkg-deb -f "$deb" Architecture)" | grep -o 'libicu[0-9]\+' | head -n 1)
[[ -n "$icu" ]] || fail "libicu-dev names no ICU library package it belongs to"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 "$icu" libc6 qt6-qpa-plugins qt6-translations-l10n; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
# The program uses Qt's private API, which changes with every Qt release: the package holds to the
# Qt it was built with, through the ABI the Qt libraries provide (qt6-base-abi on Debian 12,
# qt6-base-private-abi from Debian 13 on).
[[ "$depends" =~ qt6-base(-private)?-abi\ \(=\ [0-9.]+\) ]] || fail "Depends does not hold to one Qt: $depends"
sqlitecpp=$(dpkg-query -f '${source:Package} (= ${source:Version})' -W "libsqlitecpp-dev:$(dpkg-deb -f "$deb" Architecture)")
[[ "$(dpkg-deb -f "$deb" Static-Built-Using)" == "$sqlitecpp" ]] ||
    fail "Static-Built-Using is '$(dpkg-deb -f "$deb" Static-Built-Using)', not '$sqlitecpp'"

# Contents: the program, the desktop entry, its metadata, the manual pages and the icon, which is
# named after the application id.
app_id=org.zapisnaya_knizhka.notebook
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/notebook ./usr/share/applications/$app_id.desktop \
    ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/man/man1/notebook.1.gz \
    ./usr/share/man/ru/man1/notebook.1.gz ./usr/share/doc/notebook/copyright \
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg ./usr/share/icons/hicolor/16x16/apps/$app_id.png \
    ./usr/share/icons/hicolor/48x48/apps/$app_id.png ./usr/share/icons/hicolor/256x256/apps/$app_id.png; do
    grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
echo "package: $(basename "$deb"): control fields and contents as expected"
echo "Depends: $depends"

if [[ $(id -u) -ne 0 ]]; then
    echo "== not root: autopkgtest was not run (installing the package needs root; CI runs as root)"
    exit 0
fi
if dpkg-query -W -f='${Status}' notebook 2>/dev/null | grep -q 'ok installed'; then
    fail "a package named notebook is already installed here; not touching it"
fi

purge_package() {
    apt-get purge -y -q -o DPkg::Lock::Timeout=120 notebook >"$out/purge.log" 2>&1 ||
        dpkg --purge notebook >>"$out/purge.log" 2>&1 || cat "$out/purge.log" >&2
}
trap purge_package EXIT

echo "== autopkgtest (null runner; the test as the user nobody)"
rm -rf "$out/autopkgtest"
autopkgtest --output-dir "$out/autopkgtest" --user nobody "$changes" -- null ||
    fail "autopkgtest failed with status $?; its log: $out/autopkgtest/log"

purge_package
trap - EXIT
for path in /usr/bin/notebook /usr/share/applications/$app_id.desktop /usr/share/icons/hicolor/scalable/apps/$app_id.svg \
    /usr/share/doc/notebook; do
    [[ ! -e "$path" ]] || fail "$path is still there after purging"
done
! dpkg-query -W -f='${Status}' notebook 2>/dev/null | grep -q 'ok installed' || fail "dpkg still lists notebook"
echo "package: installed and tested by autopkgtest, then purged: nothing of it is left"
