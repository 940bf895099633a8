#!/usr/bin/env bash
# Installs everything the tool needs on Debian 12, then configures and builds it.
# Idempotent and non-interactive: safe to run again at any time.
set -euo pipefail
cd "$(dirname "$0")/.."

# libqt6opengl6-dev and libgl-dev: the CMake files of Qt Charts, UiTools and
# Gui require Qt6OpenGL and OpenGL. libgmp-dev: exact least squares in the tests.
# libpq-dev: the plant database; postgresql-15: the private server its tests start.
# nettle-dev: the SHA-256 of loaded files (uses the processor's SHA extensions).
PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libeigen3-dev libgtest-dev libgmp-dev
  clang libclang-rt-14-dev
  xvfb xauth dbus fonts-dejavu-core
  libqt6svg6 qt6-svg-dev qt6-qpa-plugins desktop-file-utils appstream dpkg-dev file help2man man-db poppler-utils
  libpq-dev postgresql-15 nettle-dev
  lintian shared-mime-info libxml2-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "${SETUP_SKIP_BUILD:-0}" != "1" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KORVALIX_CMAKE_ARGS:-}
  cmake --build build
fi
