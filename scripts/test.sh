#!/bin/sh
# The one command that sets up and runs the tests on a fresh Debian 12 machine (as root):
#   sh scripts/test.sh
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh -DVESPERMALLOW_BUILD_BENCH=ON
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
