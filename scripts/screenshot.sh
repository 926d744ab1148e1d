#!/bin/sh
# Makes docs/main-window.png: the real program under Xvfb with Korean fonts, on a demo application
# folder with a few calls, recording one take from a WAV file (speech between silences) so that it
# shows at the top of the list.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
command -v import >/dev/null || apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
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
"$BUILD_DIR/tools/demo-calls/vespermallow-demo-calls" "$APP" 12

DISPLAY_NUM=:97
Xvfb $DISPLAY_NUM -screen 0 1024x768x24 >/dev/null 2>&1 &
XVFB_PID=$!
sleep 1
DISPLAY=$DISPLAY_NUM VESPERMALLOW_HOME="$APP" VESPERMALLOW_INPUT_FILE="$WORK/call.wav" \
  XDG_RUNTIME_DIR="$WORK" LANG=ko_KR.UTF-8 "$BUILD_DIR/src/app/vespermallow" >"$WORK/app.log" 2>&1 &
APP_PID=$!
sleep ${SCREENSHOT_DELAY:-6}
mkdir -p docs
DISPLAY=$DISPLAY_NUM import -window root -crop 420x610+604+154 +repage docs/main-window.png
echo "docs/main-window.png"
