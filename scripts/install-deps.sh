#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config ccache
  qt6-base-dev libqscintilla2-qt6-dev
  libcurl4-openssl-dev libutf8proc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool xauth openbox x11-xkb-utils tinyproxy python3
  fonts-dejavu-core qt6-translations-l10n desktop-file-utils
  cups printer-driver-cups-pdf poppler-utils
  console-setup-linux
  dpkg-dev file lintian appstream
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev chromium
  python3-pyatspi at-spi2-core dbus dbus-x11
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
