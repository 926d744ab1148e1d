#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-sanitize and
# runs the test suite under them: sh scripts/test-sanitized.sh [ctest arguments...]
# e.g. -R 'recorder_' for a group, --parallel 2 for two at once (real-time tests still run alone).
# Heavy (a full build of its own, every test slower): not part of CI. JOBS sets the build's
# parallelism (default 1). Ends with a summary: the build and suite times, how many test programs
# passed, and for each failure whether a sanitizer reported it (a finding) or not (e.g. a timing
# failure under load, worth rerunning alone). The exit status is ctest's.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-sanitize}
build_start=$(date +%s)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPERMALLOW_SANITIZE=ON >/dev/null
nice -n 10 cmake --build "$BUILD_DIR" --parallel "${JOBS:-1}"
build_end=$(date +%s)
here=$(pwd)
# halt_on_error: a finding fails the test that made it. The suppressions cover libraries we do not
# build (see the files).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$here/scripts/sanitize/asan.supp"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitize/lsan.supp:print_suppressions=0"
# pixman keeps its implementation list in a global for the process's life. It is loaded with
# libavcodec by ALSA's a52 plugin, which ALSA unloads again when PortAudio ends, so the list would
# be reported as a leak from an unknown module, which no suppression can name (seen in every test
# that starts PortAudio). Preloaded, it stays loaded. Only pixman is preloaded, not the sanitizer's
# runtime, so the programs the tests start that we do not build (the sound and database servers,
# sox) run as they are; the sanitized ones are told not to insist on their runtime coming first.
pixman=$(/sbin/ldconfig -p 2>/dev/null | sed -n 's/.*libpixman-1\.so\.0 .*=> //p' | head -n 1)
if [ -n "$pixman" ]; then
  export LD_PRELOAD="$pixman${LD_PRELOAD:+ $LD_PRELOAD}"
  ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$BUILD_DIR"
suite_start=$(date +%s)
rc=0
nice -n 10 ctest --output-on-failure --timeout 1800 "$@" || rc=$?
suite_end=$(date +%s)

# ctest keeps every test's output in LastTest.log, one block per test ending in its verdict.
awk -v build_s=$((build_end - build_start)) -v suite_s=$((suite_end - suite_start)) '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; finding = 0; next }
  /ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error: / { if (name != "") finding = 1 }
  /^Test Passed\./ { passed++; name = ""; next }
  /^Test Failed\./ || /^Test Failed / {
    failed++
    if (finding) list = list "\n  " name " (sanitizer report)"
    else list = list "\n  " name " (no sanitizer report: rerun alone)"
    name = ""
  }
  END {
    printf "\nSanitized build: %d s; suite: %d s\n", build_s, suite_s
    printf "Test programs run: %d, passed: %d, failed: %d%s\n", passed + failed, passed, failed, list
  }' Testing/Temporary/LastTest.log
exit "$rc"
