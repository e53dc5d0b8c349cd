#!/usr/bin/env bash
# Builds and tests the normal build and the sanitizer build side by side: each tree is built and then
# its suite run, both trees at once. Most tests wait on windows, other processes or timers far more
# than they compute, so two runs together keep two cores busier than one after the other. The
# normal build's build and run are shown as they go; the sanitizer build's are kept in its log and
# shown when they end. Fails when either fails.
set -uo pipefail
cd "$(dirname "$0")/.."

sanitized_log=build/sanitize-test-run.log
mkdir -p build
(cmake --preset sanitize && cmake --build --preset sanitize && ctest --preset sanitize) >"$sanitized_log" 2>&1 &
sanitized=$!

cmake --preset dev && cmake --build --preset dev && ctest --preset dev
dev_status=$?

wait "$sanitized"
sanitized_status=$?
echo
echo "The sanitizer build's build and tests (AddressSanitizer, UndefinedBehaviorSanitizer, the fuzz targets):"
cat "$sanitized_log"

exit $((dev_status != 0 || sanitized_status != 0))
