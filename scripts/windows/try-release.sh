#!/bin/bash
# Tries the Windows release as a user would, under Wine, in a Wine prefix
# of its own (a fresh "system"), offline:
# - the portable archive unpacked into a folder with Polish letters and
#   blanks: its command-line program answers as the Linux build does on the
#   test fixtures and the real samples with every method, with nothing but
#   the archive's own DLLs; its window starts with a file, checks it and
#   closes;
# - the installer with /S: the files in Program Files, the Start menu entry,
#   the uninstaller among the system's programs, "Open with" for .xml, the
#   installed program checking a file with every method; then the silent
#   uninstall takes it all away.
#
#   scripts/windows/try-release.sh ARCHIVE.zip SETUP.exe
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"
archive=$(realpath "$1")
setup=$(realpath "$2")
realdata="${REALDATA:-$root/../shared/realdata}"

base=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$base"' EXIT
export WINEPREFIX="$base/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wineboot -i >/dev/null 2>&1 || true

# The Linux command-line program to compare with.
if [ ! -x build/bin/zvsondrex-cli ]; then
  cmake --preset default >/dev/null && cmake --build --preset default --target zvsondrex-cli >/dev/null
fi

folder="$base/Zażółć gęślą jaźń"
mkdir -p "$folder"
python3 -m zipfile -e "$archive" "$folder"
portable="$folder/$(basename "$archive" .zip)"
echo "== the portable program in $portable"
python3 tests/windows/cli_under_wine.py --linux build/bin/zvsondrex-cli \
  --windows "$portable/zvsondrex-cli.exe" --data tests/data --samples samples --realdata "$realdata"
tests/windows/window_under_wine.sh "$portable/zvSondrex.exe" samples build-win64/artifacts/window-under-wine.png
# The PDF report, whose Qt the command-line program loads only for it.
report="$folder/Raport ze sprawdzenia.pdf"
wine "$portable/zvsondrex-cli.exe" --report "$report" samples/deklaracja.xml >/dev/null \
  || { echo "the portable program wrote no report"; exit 1; }
[ "$(head -c 5 "$report")" = "%PDF-" ] || { echo "the report is no PDF document"; exit 1; }
echo "the portable program writes its PDF report"

echo "== the installer"
wine "$setup" /S
installed="$WINEPREFIX/drive_c/Program Files/zvSondrex"
for file in zvSondrex.exe zvsondrex-cli.exe mwXmlValidator.dll uninstall.exe qt.conf plugins/platforms/qwindows.dll translations/qtbase_pl.qm; do
  [ -e "$installed/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/zvSondrex.lnk" ] || { echo "no Start menu entry"; exit 1; }
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zvSondrex' | grep -q "uninstall.exe" || { echo "the uninstaller is not listed"; exit 1; }
wine reg query 'HKLM\Software\Classes\.xml\OpenWithProgids' | grep -q "zvSondrex.xml" || { echo "no \"Open with\" for .xml"; exit 1; }
wine reg query 'HKLM\Software\Classes\zvSondrex.xml\shell\open\command' | grep -q 'zvSondrex.exe" "%1"' || { echo "the XML type does not open the program"; exit 1; }
mkdir -p "$folder/Deklaracje 2026"
cp samples/deklaracja.xml samples/deklaracja.xsd "$folder/Deklaracje 2026/"
for method in IXMLDOM MSXML6 Validate.dll; do
  out=$(wine "$installed/zvsondrex-cli.exe" --method "$method" "$folder/Deklaracje 2026/deklaracja.xml")
  grep -q "zgodn" <<<"$out" || { echo "the installed program ($method) did not call the sample valid:"; echo "$out"; exit 1; }
done
echo "the installed program checks files with every method"
tests/windows/window_under_wine.sh "$installed/zvSondrex.exe" samples
wine "$installed/uninstall.exe" /S
for _ in $(seq 100); do [ -e "$installed/zvSondrex.exe" ] || break; sleep 0.1; done
[ ! -e "$installed/zvSondrex.exe" ] || { echo "the uninstaller left the program"; exit 1; }
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zvSondrex' >/dev/null 2>&1; then
  echo "the uninstaller left its entry"; exit 1
fi
echo "the silent uninstall removed the program"
echo "the release works under Wine"
