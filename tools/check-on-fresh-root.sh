#!/usr/bin/env bash
# Tries the project as a newcomer on another Debian release would: makes a minimal Debian root with
# debootstrap (or reuses one made before), installs nothing in it but make and git, clones this
# repository into it and runs, as root inside the root, `make test` with LANG=C.UTF-8, `make test`
# again with no locale variable at all (as a bare root shell or a container has), and `make package`.
# Every step goes on after a failed one; the script prints the versions of the tools that matter,
# the last lines of each step's log and ends with status 1 if any step failed.
# It tests what is committed (HEAD of this work tree), not uncommitted changes.
# Needs root. Not part of `make test`: on two cores a suite takes an hour or more.
# Usage: check-on-fresh-root.sh SUITE ROOT_DIR [MIRROR]
#   SUITE     bookworm, trixie, sid, ...
#   ROOT_DIR  where the root is made; kept afterwards, and reused when it already holds one
#   MIRROR    Debian mirror (default http://deb.debian.org/debian)
# The steps' logs go to ROOT_DIR.logs/.
set -euo pipefail

[[ $# -ge 2 ]] || { sed -n '2,/^set -e/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 2; }
suite=$1 root=$(realpath -m "$2") mirror=${3:-http://deb.debian.org/debian}
repo=$(cd "$(dirname "$0")/.." && pwd)
logs="$root.logs"
[[ $(id -u) -eq 0 ]] || { echo "FAIL: making a root and entering it needs root" >&2; exit 1; }

if ! command -v debootstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
mkdir -p "$logs"
if [[ ! -x "$root/usr/bin/apt-get" ]]; then
    echo "== debootstrap --variant=minbase $suite $root $mirror"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
        { tail -20 "$logs/debootstrap.log"; echo "FAIL: debootstrap" >&2; exit 1; }
fi

# What a running system gives a program: processes, devices, terminals and shared memory. Unmounted
# again on any exit, innermost first.
mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}" || umount -l "${mounted[$i]}" || true; done
}
trap unmount_all EXIT
mount_in_root() {
    local target="$root$1"
    shift
    mountpoint -q "$target" && return 0
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}
mount_in_root /proc -t proc proc
mount_in_root /sys -t sysfs sysfs
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
mount_in_root /dev/shm -t tmpfs -o mode=1777 tmpfs

# A bare root shell: no locale, no variables of this machine's session.
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

# No service of a package starts inside the root. A mirror that serves a snapshot of the archive
# has Release files past their Valid-Until date; the root only tries the project, so apt takes them.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99snapshot-mirror"
echo "== apt-get install make git"
in_root sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make git' \
    >"$logs/bootstrap-tools.log" 2>&1 || { tail -20 "$logs/bootstrap-tools.log"; echo "FAIL: installing make and git" >&2; exit 1; }

# A fresh clone of what this work tree has committed.
rm -rf "$root/root/notebook"
git clone --quiet --no-hardlinks "$repo" "$root/root/notebook"
git -C "$root/root/notebook" checkout --quiet "$(git -C "$repo" rev-parse HEAD)"
echo "== cloned $(git -C "$root/root/notebook" log --oneline -1)"

failed=()
# step NAME COMMAND: runs the shell command in the clone, in the bare root shell.
step() {
    local name=$1 command=$2
    echo "== $name: $command"
    if in_root sh -c "cd /root/notebook && $command" >"$logs/$name.log" 2>&1; then
        echo "   exit 0"
    else
        echo "   exit $? (FAILED)"
        failed+=("$name")
    fi
    tail -15 "$logs/$name.log" | sed 's/^/   | /'
}
step test-utf8 "LANG=C.UTF-8 make test"
step test-no-lang "make test"
step package "LANG=C.UTF-8 make package"

echo "== versions in the $suite root"
in_root dpkg-query -W -f='${Package} ${Version}\n' gcc g++ clang 'clang-[0-9]*' qt6-base-dev libsqlite3-0 cmake \
    lintian appstream 'libicu[0-9]*' debhelper dpkg-dev 2>/dev/null | sed 's/^/   /'

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAIL in the $suite root: ${failed[*]} (logs in $logs)" >&2
    exit 1
fi
echo "ok: in a fresh $suite root, make test (with LANG=C.UTF-8 and without LANG) and make package passed"
