#!/bin/bash
# Installs the Debian packages the build, the program and the tests need,
# skipping those already present. Runs apt-get as root, or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libxml2-dev libxml2-utils
  libxerces-c-dev libxerces-c-samples
  libcurl4-openssl-dev
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev
  xvfb xauth fonts-dejavu-core openbox
  fonts-liberation x11-utils libx11-6 imagemagick desktop-file-utils
  python3 poppler-utils
  dbus-daemon at-spi2-core python3-pyatspi
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
