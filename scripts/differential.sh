#!/usr/bin/env bash
# The long differential run: many generated catalogues and releases, each run
# through the plain path and the fast paths of the data update, which must end
# with the same catalogue, account, outcome and transcript. The test suite runs
# 150 cases from seed 24; this runs more, from any seed.
#
#   scripts/differential.sh [CASES [SEED]]   CASES: default 2000; SEED: default 1000
#                                            BUILD_DIR: the build folder (default: build)
# A failure names its seed and the kinds it drew; run that seed alone with
#   KALIMO_DIFFERENTIAL_SEED=N KALIMO_DIFFERENTIAL_CASES=1 build/tests/dataupdate/kalimo_dataupdate_tests \
#     --gtest_filter='DifferentialRun.*'
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
cases=${1:-2000}
seed=${2:-1000}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target kalimo_dataupdate_tests

KALIMO_DIFFERENTIAL_SEED=$seed KALIMO_DIFFERENTIAL_CASES=$cases \
  "$build/tests/dataupdate/kalimo_dataupdate_tests" --gtest_filter='DifferentialRun.*'
