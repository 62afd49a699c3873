#!/bin/bash
# Builds the Windows release on Debian 12: installs the tools, cross-builds
# the libraries and Qt from Debian's source packages (cached for the next
# run), the program, then lays out the portable folder and makes
#   dist/zvSondrex-<version>-win64.zip        (unpack anywhere and run)
#   dist/zvSondrex-<version>-setup.exe        (NSIS; /S installs silently)
# and tries both under Wine: the command-line program on the samples with
# every method, offline, from a folder with Polish letters and blanks; the
# installer silently in and out; the window started with a file, checked
# and closed.
#
#   scripts/package-windows.sh [--no-tests]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
cache="${ZV_WIN_CACHE:-$HOME/.cache/zvsondrex-win64}"
version="$(sed -n 's/^project(zvSondrex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
name="zvSondrex-$version-win64"

scripts/windows/build.sh --qt
scripts/windows/stage.sh build-win64 "dist/$name"

rm -f "dist/$name.zip"
(cd dist && python3 -m zipfile -c "$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$root/dist/$name" \
  -DICON="$root/src/app/desktop/zvsondrex.ico" -DOUTFILE="$root/dist/zvSondrex-$version-setup.exe" \
  scripts/windows/installer.nsi
echo "dist/$name.zip"
echo "dist/zvSondrex-$version-setup.exe"

[ "${1:-}" = "--no-tests" ] && exit 0
scripts/windows/try-release.sh "dist/$name.zip" "dist/zvSondrex-$version-setup.exe"
