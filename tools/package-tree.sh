#!/usr/bin/env bash
# Lays out the tree a package is built from in DEST: the files git tracks (copy-tracked-files.sh),
# plus the lintian overrides that only the lintian installed here needs. debian/ holds the overrides
# every lintian the package is built with agrees on; what one lintian release reports and another
# does not (a tag it added, a field or a policy version it does not know yet) is overridden from
# tools/lintian-overrides/VERSION/, the folder of the newest lintian version not newer than the one
# installed. An override of a tag a lintian knows but does not report is itself reported
# (unused-override), and one of a tag it does not know at all too (alien-tag), so debian/ cannot hold
# them all.
# Usage: package-tree.sh DEST
set -euo pipefail
dest=$1
cd "$(dirname "$0")/.."
tools/copy-tracked-files.sh "$dest"

installed=$(dpkg-query -W -f='${Version}' lintian 2>/dev/null || true)
[[ -n "$installed" ]] || exit 0
chosen=""
for folder in tools/lintian-overrides/*/; do
    version=$(basename "$folder")
    if dpkg --compare-versions "$version" le "$installed" &&
        { [[ -z "$chosen" ]] || dpkg --compare-versions "$version" gt "$(basename "$chosen")"; }; then
        chosen=$folder
    fi
done
[[ -n "$chosen" ]] || exit 0
shopt -s nullglob
for file in "$chosen"*; do
    case $(basename "$file") in
    source) target="$dest/debian/source/lintian-overrides" ;;
    *) target="$dest/debian/$(basename "$file").lintian-overrides" ;;
    esac
    { echo; cat "$file"; } >>"$target"
done
echo "lintian $installed: overrides of ${chosen%/} added"
