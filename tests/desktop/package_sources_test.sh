#!/usr/bin/env bash
# What `make package` builds the source package from (tools/copy-tracked-files.sh): the files git
# tracks, with their uncommitted changes, and nothing else. A build folder of one's own inside the
# checkout once went into the source package, and lintian failed on its CMake cache.
# Usage: package_sources_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/notebook-sources-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A small checkout: tracked files, one changed since the commit and one deleted, and beside them
# what a developer leaves around: a build folder of their own, the ignored build/, a file not added.
repo="$work/repo"
mkdir -p "$repo/tools" "$repo/src"
cp "$source_dir/tools/copy-tracked-files.sh" "$repo/tools/"
cd "$repo"
printf 'kept\n' >kept.txt
printf 'committed\n' >changed.txt
printf 'gone\n' >deleted.txt
printf 'int main() { return 0; }\n' >src/main.cpp
printf '/build/\n' >.gitignore
git init -q .
git add -A
git -c user.name=test -c user.email=test@example.org commit -qm "the tracked files"
printf 'changed, not committed\n' >changed.txt
rm deleted.txt
mkdir -p mybuild build
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$repo" >mybuild/CMakeCache.txt
printf 'built\n' >build/notebook
printf 'not added\n' >notes.txt

tools/copy-tracked-files.sh "$work/copy"

copied=$(cd "$work/copy" && find . -mindepth 1 ! -type d -printf '%P\n' | LC_ALL=C sort | paste -sd ' ')
expected=".gitignore changed.txt kept.txt src/main.cpp tools/copy-tracked-files.sh"
[[ "$copied" == "$expected" ]] || fail "copied: $copied; expected: $expected"
[[ "$(cat "$work/copy/changed.txt")" == "changed, not committed" ]] ||
    fail "changed.txt was copied as committed, not as it is on disk"
echo "ok: the tracked files as they are on disk, and nothing else: $copied"

# lintian calls a source line longer than 512 characters very long, and a generated page once had
# one: every tracked text file of the real checkout, as it is on disk, stays within that.
cd "$source_dir"
long=$(git ls-files -z | xargs -0 grep -IlE '^.{513,}' -- 2>/dev/null || true)
[[ -z "$long" ]] || fail "lines longer than 512 characters, which lintian reports, in: $long"
echo "ok: no tracked text file has a line longer than 512 characters"
