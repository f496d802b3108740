#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorin needs
# (or only the packages named as arguments).
# Safe to run again: apt-get skips what is already there, and the package index is
# refreshed only when a package is actually missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang ccache
  # Qt 6 (Debian 12 ships 6.4)
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev libqt6svg6 qt6-5compat-dev qt6-shadertools-dev libgl-dev libegl-dev
  qml6-module-qtquick qml6-module-qtqml-workerscript qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qt5compat-graphicaleffects qml6-module-qtquick-shapes qml6-module-qtqml-models
  qml6-module-qtqml
  qt6-qpa-plugins
  # libraries
  libmpv-dev mpv nlohmann-json3-dev libcpp-httplib-dev liblitehtml-dev libgumbo-dev libbenchmark-dev
  libasound2-dev libssl-dev
  # the outbox's store (Qt's SQLite driver)
  libqt6sql6-sqlite
  # the log file: daily files written by a background thread
  libspdlog-dev
  # fonts
  fonts-noto-cjk fonts-dseg fontconfig
  # running under a virtual display, media and art generation
  xvfb xauth x11-utils ffmpeg imagemagick
  # the download benchmark's reference client
  curl
  # a stock web server on loopback: it serves the installer to the update tests, and refuses range
  # requests to the video tests (each runs it with its own prefix)
  nginx-light
  # GL call traces of the picture path (where a frame's pixel work goes)
  apitrace
  # font files built at build time (tools/fonts) and the artwork generator (tools/art)
  python3 python3-fonttools python3-pil
  # the Windows check: the workflows' YAML, the installer's version properties, test certificates and the
  # Authenticode signatures made with them
  python3-yaml python3-pefile openssl osslsigncode
)

# The TeX bundle is built with npm. Some machines carry a Node.js that bundles npm and
# conflicts with Debian's npm package, so Debian's is installed only when npm is absent.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

# With package names as arguments, installs just those (scripts/check-windows.sh uses this).
if [ $# -gt 0 ]; then
  PACKAGES=("$@")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # Another install on the machine (an unattended upgrade, a second checkout's set-up) holds the package
  # lock for a while: wait for it rather than failing the whole run.
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
