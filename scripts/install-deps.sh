#!/bin/sh
# Installs every Debian package the project needs to build, test and run. Idempotent.
set -eu
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
# Debian's qt6-charts-dev does not pull in the OpenGL module's CMake files its own ask for: libqt6opengl6-dev.
PACKAGES="
  build-essential cmake pkg-config ninja-build
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6network6 libqt6test6 qt6-qpa-plugins libgl-dev
  qt6-charts-dev libqt6opengl6-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  portaudio19-dev libasound2-dev libasound2-plugins pulseaudio pulseaudio-utils
  libsndfile1-dev libsamplerate0-dev libfftw3-dev libspandsp-dev libcurl4-openssl-dev
  sox espeak-ng xvfb xauth trayer fonts-nanum qt6-translations-l10n
  clang libclang-rt-14-dev
  python3 python3-pyftpdlib python3-xlrd python3-fusepy libreoffice-calc
  lintian man-db libsystemd-dev
"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  # policy-rc.d keeps package scripts from starting the system Firebird service on port 3050,
  # which would take the port the tests' own server wants.
  # Left behind it would keep every service of the machine from starting, so it goes however the
  # script ends: dash runs the EXIT trap on exit, but not when a signal (a closed terminal) kills
  # it, hence the signal traps that exit.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
  fi
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
