#!/usr/bin/env bash
# Runs a command as on a machine with no Qt translation files: in a private mount namespace, an
# empty directory covers Qt's translations directory, then the command is exec-ed (so a caller that
# waits for the process waits for the command itself). Needs root and mount namespaces; fails
# without them rather than run the command with the files in place.
# Usage: without_qt_translations.sh TRANSLATIONS_DIR COMMAND...
set -euo pipefail
translations=$1
shift
exec unshare --mount -- bash -c 'mount -t tmpfs none "$1" && shift && exec "$@"' hide "$translations" "$@"
