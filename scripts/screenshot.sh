#!/bin/sh
# Makes the pictures in docs/: the real program under Xvfb (1280x800) with Korean fonts, on a demo
# application folder with a few dozen calls, recording one take from a WAV file (speech between
# silences) so that it shows at the top of the list.
#   docs/main-window.png      the main window
#   docs/history-browser.png  the history browser, opened with the main window's list button
#   docs/export-dialog.png    the export dialog, opened from the browser (Alt+P)
#   docs/statistics-window.png  the statistics window, opened with the main window's chart button,
#                             over this month's calls (a few hundred spread over its days)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
for tool in import:imagemagick xdotool:xdotool; do
  command -v "${tool%%:*}" >/dev/null || apt-get install -y -qq --no-install-recommends "${tool#*:}" >/dev/null
done
WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
trap 'kill $XVFB_PID $APP_PID 2>/dev/null || true; rm -rf "$WORK"' EXIT
APP="$WORK/app"
"$BUILD_DIR/tools/setup/vespermallow-setup" "$APP" >/dev/null

# A call: 1 s of silence, speech, 10 s of silence; 8-bit mono 11025 Hz like the default capture.
espeak-ng -v ko -w "$WORK/speech.wav" "안녕하세요. 베스퍼멜로우 사무실입니다. 무엇을 도와드릴까요?"
sox "$WORK/speech.wav" -r 11025 -c 1 "$WORK/speech11k.wav"
sox -n -r 11025 -c 1 "$WORK/silence1.wav" trim 0 1
sox -n -r 11025 -c 1 "$WORK/silence10.wav" trim 0 10
sox "$WORK/silence1.wav" "$WORK/speech11k.wav" "$WORK/silence10.wav" -b 8 -e unsigned-integer "$WORK/call.wav"

printf '[SECTION_BASE]\r\nsound_auto_recording=1\r\nsound_level_endtimes=2\r\n' > "$APP/System/vespermallow.ini"
"$BUILD_DIR/tools/demo-calls/vespermallow-demo-calls" "$APP" 40
"$BUILD_DIR/tools/demo-calls/vespermallow-demo-calls" "$APP" 600 --days="$(date +%-d)" >/dev/null

DISPLAY_NUM=:97
export DISPLAY=$DISPLAY_NUM
Xvfb $DISPLAY_NUM -screen 0 1280x800x24 >/dev/null 2>&1 &
XVFB_PID=$!
sleep 1
VESPERMALLOW_HOME="$APP" VESPERMALLOW_INPUT_FILE="$WORK/call.wav" \
  XDG_RUNTIME_DIR="$WORK" LANG=ko_KR.UTF-8 "$BUILD_DIR/src/app/vespermallow" >"$WORK/app.log" 2>&1 &
APP_PID=$!
sleep ${SCREENSHOT_DELAY:-6}
mkdir -p docs

# The newest visible window whose title is this, alone or followed by " — Vespermallow" (Qt adds
# the program's name). xdotool's own --name search misses Hangul titles, so titles are compared
# here, waiting up to 10 s for the window.
window_named() {
  for _ in $(seq 50); do
    found=""
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      case "$(xdotool getwindowname "$w")" in
        "$1" | "$1 — Vespermallow") found=$w ;;
      esac
    done
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.2
  done
  echo "no window named $1" >&2
  return 1
}
shoot() {
  import -window "$1" "$2"
  echo "$2"
}

MAIN=$(window_named Vespermallow)
shoot "$MAIN" docs/main-window.png

# The list button of the main window (its place in the window's top area).
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
xdotool mousemove $((X + 1 + 220 + 13)) $((Y + 1 + 9 + 12)) click 1
HISTORY=$(window_named "녹음 내역 확인")
sleep 2
shoot "$HISTORY" docs/history-browser.png

xdotool windowfocus --sync "$HISTORY" key alt+p
EXPORT=$(window_named "확인")
sleep 1
shoot "$EXPORT" docs/export-dialog.png

# The statistics: the export dialog closed, the two windows that stay on top moved out of the way
# (there is no window manager to stack them), then the main window's chart button.
xdotool windowfocus --sync "$EXPORT" key Escape
sleep 1
xdotool windowunmap "$HISTORY"
xdotool mousemove $((X + 1 + 192 + 13)) $((Y + 1 + 9 + 12)) click 1
xdotool windowmove "$MAIN" 1270 0
STATS=$(window_named "통계")
xdotool windowmove "$STATS" 0 0
sleep ${STATS_DELAY:-5}
shoot "$STATS" docs/statistics-window.png
