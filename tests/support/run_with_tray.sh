#!/bin/sh
# Runs a test program on a virtual X display of its own with a system tray on it (trayer), for the
# tests of the tray icon, which the offscreen platform does not have. No window manager is needed:
# Qt keeps a window's minimised state itself and reports it at once.
#   run_with_tray.sh PROGRAM [ARGS...]
set -u
dir=$(mktemp -d)
xvfb=""
tray=""
cleanup() {
  [ -n "$tray" ] && kill "$tray" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

# Xvfb picks a free display and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if [ ! -s "$dir/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
trayer --edge bottom --align right --widthtype request --height 24 >"$dir/trayer.log" 2>&1 &
tray=$!

# The XEmbed tray on this display, not a desktop's notifier service on the session bus.
unset DBUS_SESSION_BUS_ADDRESS
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
"$@"
status=$?
if [ $status -ne 0 ] && [ -s "$dir/trayer.log" ]; then
  echo "trayer said:" >&2
  cat "$dir/trayer.log" >&2
fi
exit $status
