#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each target over its
# corpus in fuzz/corpus/<target>/. A crash, a leak or a broken property fails.
#
#   fuzz/replay.sh              replay the corpus
#   FUZZ_SECONDS=60 fuzz/replay.sh
#                               then fuzz each target that long, adding what
#                               it finds to a scratch corpus in build-fuzz/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
cmake -S . -B "$build" -DKALIMO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ${KALIMO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target kalimo_fuzz -j"${JOBS:-2}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  echo "== $target: $(find "$corpus" -type f | wc -l) inputs"
  "$build/fuzz/$target" -runs=0 "$corpus"
  if [[ -n "${FUZZ_SECONDS:-}" ]]; then
    scratch="$build/corpus/$target"
    mkdir -p "$scratch"
    "$build/fuzz/$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$scratch" "$corpus"
  fi
done
