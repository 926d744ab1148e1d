#!/bin/sh
# Sets up and starts Vespermallow on a fresh Debian 12 machine (as root, or with sudo):
#   sh scripts/start.sh
# The application folder is $VESPERMALLOW_HOME, or ~/Vespermallow; the first run makes it with an
# empty database (an existing database is never touched).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh >/dev/null
BUILD_DIR=${BUILD_DIR:-build}
HOME_DIR=${VESPERMALLOW_HOME:-$HOME/Vespermallow}
if [ ! -f "$HOME_DIR/Database/vespermallowdb.fdb" ]; then
  "$BUILD_DIR/tools/setup/vespermallow-setup" "$HOME_DIR"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "화면(디스플레이)이 없어 창을 열 수 없습니다. 화면 없이 녹음하려면:" >&2
  echo "  VESPERMALLOW_HOME=$HOME_DIR $BUILD_DIR/src/headless/vespermallow-recorder" >&2
  echo "No display to open the window on. To record without one, run the line above." >&2
  exit 1
fi
export VESPERMALLOW_HOME="$HOME_DIR"
exec "$BUILD_DIR/src/app/vespermallow"
