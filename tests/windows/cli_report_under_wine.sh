#!/bin/bash
# The command-line program's PDF report under Wine: Qt is loaded for it
# alone (zvreportpdf.dll beside the program), so the program must neither
# import Qt nor libcurl at its start, and must still write the report, into
# a folder with Polish letters and blanks.
#
#   cli_report_under_wine.sh CLI.exe SAMPLES_DIR
set -euo pipefail
cli="$1"
samples="$2"
imports=$(x86_64-w64-mingw32-objdump -p "$cli" | sed -n 's/^\tDLL Name: //p')
if grep -qiE '^(Qt6|libcurl)' <<<"$imports"; then
  echo "the program loads at its start what only a report or a download needs:"; echo "$imports"; exit 1
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/Raporty źródłowe"
report="$folder/Raporty źródłowe/raport ze sprawdzenia.pdf"
WINEDEBUG=-all wine "$cli" --report "$report" "$samples/deklaracja.xml" >"$folder/out.txt" \
  || { echo "exit status $?"; cat "$folder/out.txt"; exit 1; }
grep -q "zgodna ze schemą XSD" "$folder/out.txt" || { cat "$folder/out.txt"; exit 1; }
[ "$(head -c 5 "$report")" = "%PDF-" ] || { echo "no PDF document was written"; exit 1; }
