#!/usr/bin/env bash
# Runs a command as on a machine with no Qt translation files: in a private mount namespace, an
# empty directory covers Qt's translations directory. Needs root and mount namespaces; elsewhere it
# says so and runs the command with the directory in place.
# Usage: without_qt_translations.sh TRANSLATIONS_DIR COMMAND...
set -euo pipefail
translations=$1
shift
if [[ $(id -u) -eq 0 ]] && unshare --mount true 2>/dev/null; then
    exec unshare --mount -- bash -c 'mount -t tmpfs none "$1" && shift && NOTEBOOK_TRANSLATIONS_HIDDEN=1 exec "$@"' \
        hide "$translations" "$@"
fi
echo "note: cannot hide $translations here (needs root and mount namespaces); it stays visible"
exec "$@"
