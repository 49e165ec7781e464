#!/usr/bin/env bash
# Installs everything needed to build, run and test Nolvar on Debian 12.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  libcpp-httplib-dev libssl-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus dbus-x11 gnome-keyring libsecret-tools xvfb xauth at-spi2-core
  libpulse-dev pulseaudio pulseaudio-utils libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us libsoxr-dev espeak-ng sox
  libical-dev libxcb1-dev mold xdg-utils libglib2.0-bin
  libxcb-xkb-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr-fra xdotool x11-xkb-utils python3
  libecal2.0-dev evolution-data-server
)

missing=()
# A machine may already carry Node.js with its own npm; Debian's npm would clash with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
