#!/bin/bash
# Installs what building for Windows needs on Debian 12, skipping what is
# there: the MinGW-w64 compilers (POSIX threads), Wine to run the result,
# NSIS for the installer, Debian's MinGW zlib, and a deb-src line for the
# archive the machine already uses, so the libraries' source packages can
# be fetched.
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 nsis ninja-build cmake dpkg-dev xz-utils libz-mingw-w64-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgtest-dev
  xvfb xauth x11-utils python3
)

sources_added=0
if ! grep -rqs "^Types: deb-src\|^deb-src " /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # The same archive and suites as the existing deb822 entries, for sources.
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    sed -n 's/^Types: deb$/Types: deb-src/;p' "$list" | $SUDO tee "${list%.sources}-src.sources" >/dev/null
    sources_added=1
  done
  if [ "$sources_added" = 0 ] && [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/zvsondrex-src.list >/dev/null
    sources_added=1
  fi
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ "$sources_added" = 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
