#!/usr/bin/env bash
# Builds the binary package twice from the same work tree, each time as `make package` does but at
# another path, with another umask, locale and time zone, minutes apart, and fails unless the two
# .deb files are the same bytes. Not part of `make package` (it takes two more package builds).
# Usage: check-reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/reproducible
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
rm -rf "$out"

# build DIR UMASK LOCALE TZ: copies the work tree to DIR/notebook-VERSION and builds it there.
build() {
    local dir=$1 mask=$2 locale=$3 zone=$4 tree
    tree="$dir/notebook-${version%-*}"
    mkdir -p "$tree"
    tools/package-tree.sh "$tree"
    echo "== building in $tree: umask $mask, LC_ALL=$locale, TZ=$zone, $(date -u +%H:%M:%S) UTC"
    (cd "$tree" && umask "$mask" && LC_ALL=$locale TZ=$zone dpkg-buildpackage -us -uc -b >../build.log 2>&1) ||
        { tail -40 "$dir/build.log"; echo "FAIL: the build in $dir failed" >&2; exit 1; }
}
build "$out/first" 022 C.UTF-8 UTC
build "$out/second/at/a/deeper/path" 002 POSIX Pacific/Kiritimati

first="$out/first/notebook_${version}_$arch.deb"
second="$out/second/at/a/deeper/path/notebook_${version}_$arch.deb"
sha256sum "$first" "$second"
if ! cmp -s "$first" "$second"; then
    echo "FAIL: the two builds differ" >&2
    exit 1
fi
echo "reproducible: both builds gave the same $(basename "$first")"
