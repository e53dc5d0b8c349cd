#!/usr/bin/env bash
# Builds the Debian package from a copy of the work tree in build/package/, so that
# dpkg-buildpackage's outputs (.deb, .buildinfo, .changes) land there and the tree itself stays
# clean; then judges the package: lintian (any error or warning fails), hardening-check on the
# program, and, as root, installing it with apt-get, starting it and purging it again.
# Usage: build-package.sh CLOSE_WINDOW
set -euo pipefail
cd "$(dirname "$0")/.."
close_window=$(realpath "$1")

out=build/package
version=$(dpkg-parsechangelog -S Version)
upstream_version=${version%-*}
rm -rf "$out"
mkdir -p "$out/notebook-$upstream_version"

# Every file git knows of or would add (so uncommitted work is packaged as it stands), never build/.
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e "$file" ]] && printf '%s\0' "$file"; done |
    tar --null --files-from=- -cf - | tar -xf - -C "$out/notebook-$upstream_version"

(cd "$out/notebook-$upstream_version" && dpkg-buildpackage -us -uc -b)

deb="$out/notebook_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
[[ -f "$deb" ]] || { echo "FAIL: $deb was not built" >&2; exit 1; }

echo "== lintian $deb"
lintian --fail-on error,warning --display-info "$deb"

echo "== hardening-check usr/bin/notebook"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# Control-flow protection is left out of hardening-check: it looks for the IBT and SHSTK marks on
# the linked program, and the linker drops them as soon as one input lacks them, which on Debian 12
# the C library's start files (crt1.o, crti.o, crtn.o) and libSQLiteCpp.a always do. Forcing the marks
# (-z ibt -z shstk) would claim protection for code built without it, so instead every object file
# compiled from this project's sources must carry both marks.
hardening-check --nocfprotection "$unpacked/usr/bin/notebook"
objects=$(find "$out/notebook-$upstream_version"/obj-* -name '*.o')
[[ -n "$objects" ]] || { echo "FAIL: no object files found to check for control-flow protection" >&2; exit 1; }
unmarked=0
while IFS= read -r object; do
    readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' || { echo "FAIL: no IBT/SHSTK mark: $object" >&2; unmarked=1; }
done <<<"$objects"
[[ $unmarked -eq 0 ]] || exit 1
echo " Control flow protection (IBT, SHSTK) in all $(wc -l <<<"$objects") object files of the program: yes"

if [[ $(id -u) -eq 0 ]]; then
    echo "== installed and started"
    tests/desktop/package_test.sh "$deb" "$close_window"
else
    echo "== not root: the package was not installed and started (that needs root; CI runs as root)"
fi

echo "== $deb: $(stat -c %s "$deb") bytes"
