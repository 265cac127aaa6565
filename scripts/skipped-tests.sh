#!/usr/bin/env bash
# Lists the tests of the last ctest run that were skipped, each with the reason
# its GTEST_SKIP() gave (ctest itself names them without it), and fails when a
# reason is not one of those expected below: a skip nobody meant hides a test.
# Usage: scripts/skipped-tests.sh [BUILD_DIR]
set -euo pipefail
log="${1:-build}/Testing/Temporary/LastTest.log"

# The reasons a test may give for its skip: what the user running it is or
# may not do. A missing tool is no reason here: the README's command installs
# every one.
expected=(
  "running with rights that read any file"
  "mounting a tmpfs needs root"
  "mounting a small disk needs root"
  "changing users needs root"
  "dropping to nobody needs root"
  "needs root and setpriv to run as nobody"
)

skipped=$(awk '
  / Skipped$/ && /\.cpp:[0-9]+:/ { reason_next = 1; next }
  reason_next { reason = $0; reason_next = 0; next }
  /^\[  SKIPPED \] [^ ]+ \(/ { printf "%s\t%s\n", $4, reason; reason = "" }
' "$log")

status=0
while IFS=$'\t' read -r test reason; do
  [ -n "$test" ] || continue
  echo "skipped: $test: $reason"
  known=0
  for allowed in "${expected[@]}"; do
    [ "$reason" = "$allowed" ] && known=1
  done
  if [ "$known" = 0 ]; then
    echo "unexpected skip reason for $test: \"$reason\"" >&2
    status=1
  fi
done <<< "$skipped"
exit "$status"
