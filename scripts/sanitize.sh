#!/usr/bin/env bash
# Builds the program and its whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs every test there. Any
# memory error, undefined behaviour or leak of ours fails; the leaks kept on
# purpose by the font libraries' caches (the window's tests) are suppressed by
# tests/lsan.supp, which names those library frames only.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
# Unoptimised: the build is the slow half here, and the stacks read as the code does.
cmake -S . -B "$build" -DKALIMO_SANITIZE=ON -DKALIMO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  ${KALIMO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure
