#!/bin/bash
# Cross-builds for 64-bit Windows, from Debian's own source packages, the
# libraries the program links: libxml2, Xerces-C, libcurl (Schannel),
# mimalloc and, with --qt, Qt's base modules. Each lands in a prefix of its
# own under the cache folder, with a stamp naming the source it came from,
# so the next run reuses it: ${ZV_WIN_CACHE:-~/.cache/zvsondrex-win64}.
#
#   scripts/windows/build-deps.sh [--qt]
#   scripts/windows/build-deps.sh --only qt|libxml2|xerces|curl|mimalloc
#
# Prints, as its last line, the prefixes separated by semicolons.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${ZV_WIN_CACHE:-$HOME/.cache/zvsondrex-win64}"
toolchain="$here/mingw64.cmake"
jobs="${JOBS:-$(nproc)}"
with_qt=0
[ "${1:-}" = "--qt" ] && with_qt=1

mkdir -p "$cache/src"
sources="$cache/src"

# Fetches a source package once (apt-get source needs a deb-src line, which
# scripts/windows/install-tools.sh adds) and unpacks its upstream tarball.
unpacked() {
  local package="$1" pattern="$2"
  if ! ls "$sources"/${package}_*.orig.tar.* >/dev/null 2>&1; then
    (cd "$sources" && apt-get source --download-only "$package" >/dev/null)
  fi
  local tarball
  tarball="$(ls "$sources"/${package}_*.orig.tar.* | grep -v '\.asc$' | head -1)"
  local tree="$sources/tree-$(basename "$tarball")"
  if [ ! -f "$tree/.unpacked" ]; then
    rm -rf "$tree" && mkdir -p "$tree"
    tar xf "$tarball" -C "$tree"
    touch "$tree/.unpacked"
  fi
  echo "$tree/$(ls "$tree" | grep -E "$pattern" | head -1)"
}

# Runs when the prefix's stamp does not name this source yet.
stale() {
  local prefix="$1" source="$2"
  [ "$(cat "$prefix/.built-from" 2>/dev/null)" != "$(basename "$source")" ]
}

stamp() { echo "$(basename "$2")" > "$1/.built-from"; }

# Configures a fresh build of a dependency's source (build-NAME in the cache)
# that installs into its prefix, with the toolchain and what every
# dependency shares; the arguments after the three are its own options.
configure() {
  local name="$1" source="$2" prefix="$3"
  shift 3
  rm -rf "$cache/build-$name" "$prefix"
  ZV_WIN_DEPS="" cmake -G Ninja -S "$source" -B "$cache/build-$name" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON "$@"
}

build_libxml2() {
  local source prefix="$cache/libxml2"
  source="$(unpacked libxml2 '^libxml2')"
  stale "$prefix" "$source" || return 0
  echo "Building libxml2 for Windows from $(basename "$source")" >&2
  # No iconv or ICU: the program registers Windows' own code-page
  # conversions for the encodings libxml2 does not carry itself.
  configure libxml2 "$source" "$prefix" \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF \
    -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF \
    -DLIBXML2_WITH_ISO8859X=ON -DLIBXML2_WITH_THREADS=ON >/dev/null
  cmake --build "$cache/build-libxml2" -j"$jobs" >/dev/null
  cmake --install "$cache/build-libxml2" >/dev/null
  stamp "$prefix" "$source"
}

build_xerces() {
  local source prefix="$cache/xerces-c"
  source="$(unpacked xerces-c '^xerces-c')"
  stale "$prefix" "$source" || return 0
  echo "Building Xerces-C for Windows from $(basename "$source")" >&2
  # Windows' own transcoder; no network accessor (the library fetches
  # schemas itself).
  configure xerces "$source" "$prefix" \
    -Dtranscoder=windows -Dnetwork=OFF -Dmessage-loader=inmemory \
    -Dthreads=ON >/dev/null
  # The library and its headers only: Xerces' own tests do not build with
  # MinGW (they include <Windows.h>).
  cmake --build "$cache/build-xerces" -j"$jobs" --target xerces-c >/dev/null
  cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$cache/build-xerces/src/cmake_install.cmake" >/dev/null
  stamp "$prefix" "$source"
}

build_curl() {
  local source prefix="$cache/curl"
  source="$(unpacked curl '^curl')"
  stale "$prefix" "$source" || return 0
  echo "Building libcurl for Windows from $(basename "$source")" >&2
  # HTTP and HTTPS only, TLS by Schannel with the system's certificate
  # store; zlib from Debian's MinGW package for compressed answers.
  configure curl "$source" "$prefix" \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON >/dev/null
  cmake --build "$cache/build-curl" -j"$jobs" >/dev/null
  cmake --install "$cache/build-curl" >/dev/null
  stamp "$prefix" "$source"
}

build_mimalloc() {
  local source prefix="$cache/mimalloc"
  source="$(unpacked mimalloc '^mimalloc')"
  stale "$prefix" "$source" || return 0
  echo "Building mimalloc for Windows from $(basename "$source")" >&2
  # A DLL of its own, so the program and the validator library share one
  # heap, and it ends in the DLL's detach, after the process's other threads.
  # It replaces nothing: only the callers that ask for it (mimalloc.h) use it.
  configure mimalloc "$source" "$prefix" \
    -DMI_BUILD_SHARED=ON -DMI_BUILD_STATIC=OFF -DMI_BUILD_OBJECT=OFF \
    -DMI_BUILD_TESTS=OFF -DMI_OVERRIDE=OFF -DMI_WIN_REDIRECT=OFF \
    -DMI_INSTALL_TOPLEVEL=ON >/dev/null
  cmake --build "$cache/build-mimalloc" -j"$jobs" >/dev/null
  cmake --install "$cache/build-mimalloc" >/dev/null
  # Beside the other libraries' DLLs, where the build and the release look.
  mkdir -p "$prefix/bin" && cp "$prefix/lib/libmimalloc.dll" "$prefix/bin/"
  # mimalloc exports its DllMain, so its import library offers one: a DLL
  # linking it without a DllMain of its own (the validator library) would
  # take it as its own and start mimalloc's process and threads a second
  # time. The import library is made anew without it.
  x86_64-w64-mingw32-objdump -p "$prefix/bin/libmimalloc.dll" \
    | awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/^\t\[/{print $3} f&&/^$/{f=0}' \
    | grep -vx DllMain | { echo "LIBRARY libmimalloc.dll"; echo "EXPORTS"; cat; } >"$prefix/lib/libmimalloc.def"
  x86_64-w64-mingw32-dlltool --input-def "$prefix/lib/libmimalloc.def" --dllname libmimalloc.dll \
    --output-lib "$prefix/lib/libmimalloc.dll.a"
  stamp "$prefix" "$source"
}

build_qt() {
  local source prefix="$cache/qt6"
  source="$(unpacked qt6-base '^qtbase')"
  stale "$prefix" "$source" || return 0
  echo "Building Qt for Windows from $(basename "$source") (long: over an hour on two cores)" >&2
  # Only Core, Gui, Widgets and Test; the third-party libraries Qt carries.
  # Debian's repacked source has no wintab.h, so no tablet events. Direct2D
  # stays: without it the Windows platform plugin does not link (its
  # DirectWrite font database is built only with Direct2D).
  configure qt "$source" "$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF \
    -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF >"$cache/qt-configure.log" 2>&1 \
    || { tail -30 "$cache/qt-configure.log" >&2; exit 1; }
  cmake --build "$cache/build-qt" -j"$jobs" >"$cache/qt-build.log" 2>&1 \
    || { tail -30 "$cache/qt-build.log" >&2; exit 1; }
  cmake --install "$cache/build-qt" >/dev/null
  stamp "$prefix" "$source"
}

if [ "${1:-}" = "--only" ]; then
  "build_$2"
  exit 0
fi
build_libxml2
build_xerces
build_curl
build_mimalloc
prefixes="$cache/libxml2;$cache/xerces-c;$cache/curl;$cache/mimalloc"
if [ "$with_qt" = 1 ]; then
  build_qt
  prefixes="$prefixes;$cache/qt6"
fi
echo "$prefixes"
