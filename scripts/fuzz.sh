#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang into ./build-fuzz and, given a target name,
# runs it on its corpus: sh scripts/fuzz.sh [name [seconds]]. New inputs go to build-fuzz/corpus/<name>
# (the committed seeds stay as they are); a failing input is written to build-fuzz/crash-*.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPERMALLOW_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR" --target fuzz_all --parallel "${JOBS:-1}"
[ $# -ge 1 ] || exit 0
name=$1
seconds=${2:-600}
mkdir -p "$BUILD_DIR/corpus/$name" "fuzz/$name/regressions"
cd "$BUILD_DIR"
exec "./fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="./crash-$name-" \
  "corpus/$name" "../fuzz/$name/corpus" "../fuzz/$name/regressions"
