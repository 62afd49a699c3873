#!/bin/bash
# Installs the build into a folder of its own, as `cmake --install` does for
# a user, and checks that the desktop offers the program for XML files: a
# valid desktop entry that runs the installed program with the file, and its
# icon where the entry's Icon name is looked up.
# Usage: install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/zvsondrex.desktop"
[ -f "$entry" ] || { echo "no desktop entry at $entry"; exit 1; }
desktop-file-validate "$entry"

value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Type)" = "Application" ] || { echo "Type is not Application"; exit 1; }
for mime in application/xml text/xml; do
  value MimeType | tr ';' '\n' | grep -qx "$mime" || { echo "MimeType lacks $mime"; exit 1; }
done
exec_line=$(value Exec)
program=${exec_line%% *}
[ "${exec_line#* }" = "%f" ] || { echo "Exec does not hand over the file: $exec_line"; exit 1; }
[ -x "$prefix/bin/$program" ] || { echo "Exec names $program, which is not installed in bin"; exit 1; }
icon=$(value Icon)
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "no icon $icon.svg"; exit 1; }
# The installed program finds its libraries beside it.
if ldd "$prefix/bin/$program" | grep -q "not found"; then
  ldd "$prefix/bin/$program"; exit 1
fi
echo "desktop entry, icon and program installed under $prefix"
