#!/bin/bash
# The Windows window program under Wine, on a virtual X server of its own:
# started with an XML file (in a folder with Polish letters and blanks) as
# "Open with" starts it, its window "zvKartelo (0.7)" appears, Enter checks
# the file and the verdict box "zvSondrex" appears (photographed), the box
# (its text, copied, says the file is valid) and then the window are closed, and the program ends by itself with exit
# code 0, having written the file it checked into its settings.
# Usage: window_under_wine.sh PROGRAM.exe SAMPLES_DIR [SCREENSHOT.png]
set -euo pipefail
program=$(realpath "$1")
samples=$(realpath "$2")
screenshot=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
caption="zvKartelo (0.7)"
export WINEDEBUG=-all

settings="$(dirname "$program")/ustawienia.xml"
backup=""
if [ -e "$settings" ]; then
  backup=$(mktemp)
  mv -f "$settings" "$backup"
fi
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  if [ -n "$backup" ]; then mv -f "$backup" "$settings"; else rm -f "$settings"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work"
# Wine's desktop belongs to the display of the prefix's first program: one
# started without a display (a command-line test) would keep every window
# off this one. The prefix's programs end first (give the test a prefix of
# its own when others run beside it).
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

# The id of a viewable window named $1, or nothing.
window_named() {
  local id
  id=$( (xwininfo -name "$1" 2>/dev/null || true) | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsViewable" && echo "$id"
  return 0
}

# Waits up to $2 tenths of a second for a window named $1.
wait_for_window() {
  local id=""
  for _ in $(seq "$2"); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      echo "the program ended before \"$1\" appeared"; cat "$work/program.log"; exit 1
    fi
    id=$(window_named "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window \"$1\" appeared" >&2
  cat "$work/program.log" >&2
  exit 1
}

folder="$work/Zażółć gęślą jaźń/Deklaracje 2026"
mkdir -p "$folder"
cp "$samples/deklaracja.xml" "$samples/deklaracja.xsd" "$folder/"
(cd "$work" && exec wine "$program" "$folder/deklaracja.xml") >"$work/program.log" 2>&1 &
program_pid=$!

# Wine's first start in a new prefix takes a while.
window=$(wait_for_window "$caption" 1200)
echo "window $window \"$caption\""
xdotool windowfocus "$window"
sleep 0.5
xdotool key Return
box=$(wait_for_window "zvSondrex" 600)
echo "verdict box $box"
if [ -n "$screenshot" ]; then
  mkdir -p "$(dirname "$screenshot")"
  sleep 1
  import -window root "$screenshot"
  echo "screenshot: $screenshot"
fi
# Ctrl+C copies a message box's text; Wine hands it to the X clipboard.
xdotool windowfocus "$box"
xdotool key ctrl+c
verdict=""
for _ in $(seq 50); do
  verdict=$(xclip -o -selection clipboard 2>/dev/null || true)
  [ -n "$verdict" ] && break
  sleep 0.1
done
echo "verdict: $verdict"
grep -q "deklaracja.xml zgodna ze schemą XSD" <<<"$verdict" || { echo "the box did not say the file is valid"; exit 1; }
xdotool key Return
for _ in $(seq 100); do
  [ -z "$(window_named "zvSondrex")" ] && break
  sleep 0.1
done
python3 "$here/../gui/close_window.py" "$window"
for _ in $(seq 300); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  echo "the program did not end after its window was closed"; cat "$work/program.log"; exit 1
fi
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || { echo "the program ended with exit code $status"; cat "$work/program.log"; exit 1; }
grep -q "Zażółć gęślą jaźń" "$settings" || { echo "the checked file was not remembered"; cat "$settings"; exit 1; }
echo "the window checked the file, closed, and remembered it"
