#!/bin/sh
# Builds the Debian package build/vespermallow_<version>_<arch>.deb (as root on Debian 12):
#   sh scripts/package.sh
# Install it with: apt-get install ./build/vespermallow_*.deb
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
cd "${BUILD_DIR:-build}"
cpack -G DEB
ls -1 "$PWD"/vespermallow_*.deb
