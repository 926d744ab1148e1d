#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-sanitize and
# runs the test suite under them: sh scripts/test-sanitized.sh [ctest arguments...]
# Heavy (a full build of its own, every test slower): not part of CI. JOBS sets the build's
# parallelism (default 1).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-sanitize}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPERMALLOW_SANITIZE=ON >/dev/null
nice -n 10 cmake --build "$BUILD_DIR" --parallel "${JOBS:-1}"
here=$(pwd)
# halt_on_error: a finding fails the test that made it. The leak suppressions cover libraries we
# do not build (see the file).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$BUILD_DIR"
exec nice -n 10 ctest --output-on-failure --timeout 1800 "$@"
