#!/bin/bash
# Lays out the portable program folder from a Windows build: the programs,
# the validator library, every DLL they load (the MinGW runtime, libxml2,
# Xerces-C, libcurl, zlib, Qt with its platform, style and image plugins),
# Qt's Polish translations, the shipped schemas and the licences of all
# that is bundled. Unpacked anywhere, the folder runs as it is.
#
#   scripts/windows/stage.sh BUILD_DIR TARGET_DIR
set -euo pipefail
build="$1"
target="$2"
cache="${ZV_WIN_CACHE:-$HOME/.cache/zvsondrex-win64}"
runtime=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
sysroot=/usr/x86_64-w64-mingw32/lib

rm -rf "$target"
mkdir -p "$target/licencje"
bin="$build/bin"
for file in zvsondrex-cli.exe mwXmlValidator.dll libzvautostring.dll; do cp "$bin/$file" "$target/"; done
# With Qt: the window, and the command-line program's PDF report.
for file in zvSondrex.exe zvreportpdf.dll; do [ -f "$bin/$file" ] && cp "$bin/$file" "$target/"; done
cp -r "$bin/schemas" "$target/schemas"

cp "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" "$sysroot/libwinpthread-1.dll" "$sysroot/zlib1.dll" "$target/"
cp "$cache/libxml2/bin/libxml2.dll" "$cache/xerces-c/bin/libxerces-c.dll" "$cache/curl/bin/libcurl.dll" \
  "$cache/mimalloc/bin/libmimalloc.dll" "$target/"

source_of() { ls -d "$cache"/src/tree-"$1"*/*/ | head -1; }
cp "$(source_of libxml2)Copyright" "$target/licencje/libxml2.txt"
cp "$(source_of xerces-c)LICENSE" "$target/licencje/xerces-c.txt"
cat "$(source_of xerces-c)NOTICE" >>"$target/licencje/xerces-c.txt"
cp "$(source_of curl)COPYING" "$target/licencje/curl.txt"
cp "$(source_of mimalloc)LICENSE" "$target/licencje/mimalloc.txt"
cp /usr/share/doc/libz-mingw-w64/copyright "$target/licencje/zlib.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$target/licencje/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$target/licencje/mingw-w64.txt"

if [ -f "$target/zvSondrex.exe" ]; then
  qt="$cache/qt6"
  for module in Core Gui Widgets; do cp "$qt/bin/Qt6$module.dll" "$target/"; done
  mkdir -p "$target/plugins/platforms" "$target/plugins/styles" "$target/plugins/imageformats" "$target/translations"
  # The window's platform, and the one the PDF report is drawn on without a window.
  cp "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qoffscreen.dll" "$target/plugins/platforms/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$target/plugins/styles/"
  cp "$qt/plugins/imageformats/qico.dll" "$target/plugins/imageformats/"
  # Qt's own dialogs and buttons in Polish (the files are the same on every system).
  cp /usr/share/qt6/translations/qtbase_pl.qm "$target/translations/"
  # Qt looks for its plugins and translations beside the program.
  printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$target/qt.conf"
  mkdir -p "$target/licencje/qt"
  cp "$(source_of qt6-base)"LICENSES/*.txt "$target/licencje/qt/"
fi

# Without their debug sections: Wine and Windows map a MinGW DLL whole, and
# libstdc++ alone carries 19 MB of them. The symbol tables stay.
find "$target" -name '*.dll' -o -name '*.exe' | while read -r binary; do
  x86_64-w64-mingw32-strip --strip-debug "$binary"
done
