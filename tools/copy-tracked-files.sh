#!/usr/bin/env bash
# Copies the files git tracks in this work tree, as they are on disk (uncommitted changes to them
# included, files deleted from the disk left out), to DEST. Nothing git does not track comes along:
# not build/, not a build folder of one's own (cmake -B mybuild), not a file not yet added.
# Usage: copy-tracked-files.sh DEST
set -euo pipefail
dest=$(realpath -m "$1")
cd "$(dirname "$0")/.."
mkdir -p "$dest"
git ls-files -z --cached |
    while IFS= read -r -d '' file; do [[ -e "$file" || -L "$file" ]] && printf '%s\0' "$file"; done |
    tar --null --no-recursion --files-from=- -cf - | tar -xf - -C "$dest"
