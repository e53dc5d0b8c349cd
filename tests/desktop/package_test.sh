#!/usr/bin/env bash
# The built Debian package as a user gets it: installed with apt, started from /usr/bin under a
# private X server with a fresh home, then purged again, even when a step fails.
# Usage: package_test.sh DEB CLOSE_WINDOW
deb=$(realpath "$1") close_window=$2

if [[ $(id -u) -ne 0 ]]; then
    echo "FAIL: installing a package needs root" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}' notebook 2>/dev/null | grep -q 'ok installed'; then
    echo "FAIL: a package named notebook is already installed here; not touching it" >&2
    exit 1
fi

source "$(dirname "$0")/../gui/xvfb_session.sh"

installed=""
purge_package() {
    if [[ -n "$installed" ]]; then
        apt-get purge -y -q -o DPkg::Lock::Timeout=120 notebook >"$work/purge.log" 2>&1 ||
            dpkg --purge notebook >>"$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
    fi
}
trap 'purge_package; cleanup' EXIT

# Control fields: the name, and dependencies found from the libraries the program links.
[[ "$(dpkg-deb -f "$deb" Package)" == "notebook" ]] || fail "package name is $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libicu72 libc6 qt6-qpa-plugins; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# Contents: the program, the desktop entry, its metadata, the manual pages and the icon.
app_id=org.zapisnaya_knizhka.notebook
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/notebook ./usr/share/applications/$app_id.desktop \
    ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/man/man1/notebook.1.gz \
    ./usr/share/man/ru/man1/notebook.1.gz ./usr/share/doc/notebook/copyright \
    ./usr/share/icons/hicolor/scalable/apps/notebook.svg ./usr/share/icons/hicolor/16x16/apps/notebook.png \
    ./usr/share/icons/hicolor/48x48/apps/notebook.png ./usr/share/icons/hicolor/256x256/apps/notebook.png; do
    grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done

installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=120 "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "apt-get install failed"; }
[[ -x /usr/bin/notebook ]] || fail "/usr/bin/notebook is missing after installing"
desktop-file-validate /usr/share/applications/$app_id.desktop || fail "the installed desktop entry is invalid"
png_size=$(file -b /usr/share/icons/hicolor/48x48/apps/notebook.png)
[[ "$png_size" == *"48 x 48"* ]] || fail "the 48x48 icon is: $png_size"

# The installed program starts in a fresh home, creates its notebook and ends when closed.
start_xvfb
start_program /usr/bin/notebook
[[ -f "$HOME/notebook.db" ]] || fail "the installed program did not create $HOME/notebook.db"
close_and_expect_success

purge_package
installed=""
[[ ! -e /usr/bin/notebook ]] || fail "/usr/bin/notebook is still there after purging"
[[ ! -e /usr/share/applications/$app_id.desktop ]] || fail "the desktop entry is still there after purging"
! dpkg-query -W -f='${Status}' notebook 2>/dev/null | grep -q 'ok installed' || fail "dpkg still lists notebook"
echo "package: $(basename "$deb") installed, /usr/bin/notebook started and closed with status 0, purged"
echo "Depends: $depends"
