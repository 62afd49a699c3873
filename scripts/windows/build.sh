#!/bin/bash
# Cross-builds the program for 64-bit Windows into build-win64/: the window
# (when Qt for Windows is in the dependency cache, or with --qt, which
# builds it there), the command-line program, the validator library as
# mwXmlValidator.dll, and the tests that run under Wine.
#
#   scripts/windows/build.sh [--qt]
set -euo pipefail
cd "$(dirname "$0")/../.."
cache="${ZV_WIN_CACHE:-$HOME/.cache/zvsondrex-win64}"
scripts/windows/install-tools.sh

want_qt="${1:-}"
prefixes="$(scripts/windows/build-deps.sh $want_qt | tail -n1)"
gui=OFF
if [ -f "$cache/qt6/.built-from" ]; then
  gui=ON
  case "$prefixes" in *qt6*) ;; *) prefixes="$prefixes;$cache/qt6" ;; esac
fi

# The Linux build's command-line program, when there is one, is what the
# Windows one is compared with under Wine.
linux_cli="${ZV_LINUX_CLI:-$(pwd)/build/bin/zvsondrex-cli}"
[ -x "$linux_cli" ] || linux_cli=""

export ZV_WIN_DEPS="$prefixes"
cmake -G Ninja -S . -B build-win64 -DZV_LINUX_CLI="$linux_cli" \
  -DCMAKE_TOOLCHAIN_FILE=scripts/windows/mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZV_WARNINGS_AS_ERRORS=ON -DZV_BUILD_GUI=$gui \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build build-win64 -j"${JOBS:-$(nproc)}"
