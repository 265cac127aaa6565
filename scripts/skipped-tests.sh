#!/usr/bin/env bash
# Lists the tests of the last ctest run that were skipped, each with the reason
# its GTEST_SKIP() gave: ctest itself names them without it.
# Usage: scripts/skipped-tests.sh [BUILD_DIR]
set -euo pipefail
log="${1:-build}/Testing/Temporary/LastTest.log"
awk '
  / Skipped$/ && /\.cpp:[0-9]+:/ { reason_next = 1; next }
  reason_next { reason = $0; reason_next = 0; next }
  /^\[  SKIPPED \] [^ ]+ \(/ { printf "skipped: %s: %s\n", $4, reason; reason = "" }
' "$log"
