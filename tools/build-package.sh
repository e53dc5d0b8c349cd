#!/usr/bin/env bash
# Builds the Debian package, source and binary, from a copy of the work tree in build/package/, so
# that dpkg-buildpackage's outputs land there and the tree itself stays clean; the package's build
# runs the storage and window tests. Then judges the result: lintian at pedantic level on the
# .changes, which holds both the source package and the .deb (any tag not overridden fails);
# hardening-check on the program; and tests/desktop/package_test.sh (contents, and as root Debian's
# autopkgtest of the installed package, then a purge that must leave nothing behind).
# Usage: build-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/package
version=$(dpkg-parsechangelog -S Version)
upstream_version=${version%-*}
tree="$out/notebook-$upstream_version"
rm -rf "$out"
mkdir -p "$tree"

# Every file git tracks, as it stands on disk (so uncommitted changes are packaged), nothing else,
# and the lintian overrides of the lintian release installed here.
tools/package-tree.sh "$tree"

# The upstream tarball is the same tree without debian/, as an upstream release would be, so the
# source package is a 3.0 (quilt) one with nothing but debian/ on top. Its bytes depend only on
# the files: names sorted, owner root, every time the changelog's date.
changelog_date=$(dpkg-parsechangelog -S Timestamp)
find "$tree" -mindepth 1 -path "$tree/debian" -prune -o -printf '%P\0' | LC_ALL=C sort -z |
    tar -C "$tree" --transform "s,^,notebook-$upstream_version/," --owner=0 --group=0 --numeric-owner \
        --mode=go-w --mtime="@$changelog_date" --null --no-recursion --files-from=- -cf - |
    xz -6 --threads=1 >"$out/notebook_$upstream_version.orig.tar.xz"

(cd "$tree" && dpkg-buildpackage -us -uc)

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$out/notebook_${version}_$arch.deb"
changes="$out/notebook_${version}_$arch.changes"
for file in "$deb" "$changes" "$out/notebook_$version.dsc"; do
    [[ -f "$file" ]] || { echo "FAIL: $file was not built" >&2; exit 1; }
done

echo "== lintian --pedantic $changes (the source package, the .deb and its debug symbols)"
# Every tag at every level that is not overridden, with the override's reason, fails.
lintian --pedantic --display-info --display-experimental --fail-on none "$changes" >"$out/lintian.txt" ||
    { cat "$out/lintian.txt"; echo "FAIL: lintian did not finish" >&2; exit 1; }
cat "$out/lintian.txt"
if grep -q '^[EWIPXC]: ' "$out/lintian.txt"; then
    echo "FAIL: lintian reports the tags above" >&2
    exit 1
fi

echo "== hardening-check usr/bin/notebook"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# Control-flow protection is left out of hardening-check: it looks for the IBT and SHSTK marks on
# the linked program, and the linker drops them as soon as one input lacks them, which on Debian 12
# the C library's start files (crt1.o, crti.o, crtn.o) and libSQLiteCpp.a always do. Forcing the marks
# (-z ibt -z shstk) would claim protection for code built without it. Branch protection, arm64's
# counterpart (the BTI and PAC marks), is left out for the same reason where this hardening-check
# knows it (Debian 13 on): it asks for it on every architecture, amd64 too, which has no such marks.
# Stack clash protection it can only see in the probes it leaves in functions whose stack frames
# outgrow a page, and the program has none, so there it says "unknown". All three are checked on the
# program's own object files instead, where the architecture has them.
skipped=(--nocfprotection)
if [[ "$(hardening-check --help 2>&1)" == *--nobranchprotection* ]]; then
    skipped+=(--nobranchprotection)
fi
hardening-check "${skipped[@]}" "$unpacked/usr/bin/notebook"

objects=$(find "$tree"/obj-* -name '*.o' -path '*/src/*')
[[ -n "$objects" ]] || { echo "FAIL: no object files of the program found" >&2; exit 1; }
# Prints the objects that lack a property, given as a command that reads one object's name.
objects_without() {
    local object
    while IFS= read -r object; do "$@" "$object" || echo "$object"; done <<<"$objects"
}
# The compiler records its options in each object's debug information.
compiled_with_stack_clash_protection() {
    [[ "$(readelf --debug-dump=info "$1" 2>/dev/null | grep -m1 DW_AT_producer)" == *" -fstack-clash-protection"* ]]
}
marked_for_control_flow_protection() { [[ "$(readelf -n "$1")" == *"x86 feature: IBT, SHSTK"* ]]; }
marked_for_branch_protection() { [[ "$(readelf -n "$1")" == *"AArch64 feature: BTI, PAC"* ]]; }
check_objects() {
    local name=$1 unprotected
    shift
    unprotected=$(objects_without "$@")
    [[ -z "$unprotected" ]] || { echo "FAIL: $name missing in:" "$unprotected" >&2; exit 1; }
    echo " $name in all $(wc -l <<<"$objects") object files of the program: yes"
}
if echo 'int main() { return 0; }' | g++ -x c++ -Werror -fstack-clash-protection -o /dev/null - 2>/dev/null; then
    check_objects "Stack clash protection (-fstack-clash-protection)" compiled_with_stack_clash_protection
fi
if [[ "$(dpkg-architecture -qDEB_HOST_ARCH_CPU)" == @(amd64|i386) ]]; then
    check_objects "Control flow protection (IBT, SHSTK)" marked_for_control_flow_protection
fi
# On arm64 the platform's flags ask for branch protection where dpkg knows it (1.22 on).
if [[ "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)" == *-mbranch-protection=* ]]; then
    check_objects "Branch protection (BTI, PAC)" marked_for_branch_protection
fi

tests/desktop/package_test.sh "$changes"

echo "== $deb: $(stat -c %s "$deb") bytes, sha256 $(sha256sum "$deb" | cut -d' ' -f1)"
