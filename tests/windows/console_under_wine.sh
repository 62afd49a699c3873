#!/bin/bash
# The Windows command-line program writing to a real console under Wine (on
# a virtual X server of its own, which Wine's console needs): its Polish text
# must read in the console exactly as the Linux program's in a pipe, and its
# exit status must be the same, for a valid and an invalid declaration in a
# folder with Polish letters and blanks.
# Usage: console_under_wine.sh PROBE.exe CLI.exe LINUX_CLI SAMPLES_DIR DATA_DIR
set -euo pipefail
probe=$(realpath "$1")
cli=$(realpath "$2")
linux=$(realpath "$3")
samples=$(realpath "$4")
data=$(realpath "$5")
export WINEDEBUG=-all

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work"
# A prefix of its own, whose desktop is on this display (see window_under_wine.sh).
export WINEPREFIX="$work/wine"
wineboot -i >/dev/null 2>&1 || true

folder="$work/Zażółć gęślą jaźń"
mkdir -p "$folder"
cp "$samples/deklaracja.xml" "$samples/deklaracja.xsd" "$folder/"
cp "$data/request/sample-invalid-nip/document.xml" "$folder/błędny NIP.xml"

failed=0
for document in deklaracja.xml "błędny NIP.xml"; do
  expected=$(cd "$folder" && { "$linux" "$document" 2>&1; echo "exit $?"; } | sed "s|$folder|<folder>|g")
  (cd "$folder" && wine "$probe" 'console.txt' "$cli" "$document")
  # The console's rows, without the blank ones a console keeps between runs.
  shown=$(tr -d '\r' <"$folder/console.txt" | sed 's|Z:\\|/|; s|\\|/|g' | sed "s|$folder|<folder>|g" | grep -v '^$' || true)
  if [ "$(grep -v '^$' <<<"$expected")" != "$shown" ]; then
    echo "FAIL $document: the console shows"
    echo "$shown"
    echo "--- where the Linux program writes"
    echo "$expected"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "the console shows the Polish text and the exit status of the Linux program"
exit $failed
