#!/usr/bin/env bash
# Runs the suite of the normal build and that of the sanitizer build side by side, both built already.
# Most tests wait on windows, other processes or timers far more than they compute, so the two runs
# together keep two cores busy where one after the other leaves them half idle. The normal build's
# run is shown as it goes; the sanitizer build's is kept in its log and shown when it ends. Fails when
# either fails.
set -uo pipefail
cd "$(dirname "$0")/.."

sanitized_log=build/sanitize/test-run.log
ctest --preset sanitize >"$sanitized_log" 2>&1 &
sanitized=$!

ctest --preset dev
dev_status=$?

wait "$sanitized"
sanitized_status=$?
echo
echo "The sanitizer build's tests (AddressSanitizer, UndefinedBehaviorSanitizer, the fuzz targets):"
cat "$sanitized_log"

exit $((dev_status != 0 || sanitized_status != 0))
