#!/bin/bash
# Starts the real program on its own virtual X server, waits for its window,
# saves a screenshot of it and closes it as the close box would; the program
# must then end by itself with exit code 0.
# Usage: smoke.sh PROGRAM SCREENSHOT.png
set -euo pipefail
program=$1
screenshot=$2
here=$(cd "$(dirname "$0")" && pwd)
caption="zvKartelo (0.7)"
mkdir -p "$(dirname "$screenshot")"

# The settings file lives next to the program: this is a first start without
# one, and the file is put back as it was afterwards.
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

# Xvfb picks a free display itself and tells its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# Started from another folder: the program must not depend on it.
(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!

window=""
for _ in $(seq 200); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the program ended before its window appeared"; cat "$work/program.log"; exit 1
  fi
  window=$( (xwininfo -name "$caption" 2>/dev/null || true) | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  if [ -n "$window" ] && xwininfo -id "$window" | grep -q "Map State: IsViewable"; then break; fi
  window=""
  sleep 0.1
done
[ -n "$window" ] || { echo "no window \"$caption\" appeared"; cat "$work/program.log"; exit 1; }
# No window manager runs here: the window stands exactly where and as large
# as the program put it.
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x","y","w"x"h}')
echo "window $window at $geometry"
[ "$geometry" = "436,323,382x243" ] || { echo "expected the design place and size 436,323,382x243"; exit 1; }
sleep 1  # let it paint
import -window "$window" "$screenshot"
echo "screenshot: $screenshot"

python3 "$here/close_window.py" "$window"
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  echo "the program did not end after its window was closed"; cat "$work/program.log"; exit 1
fi
status=0
wait "$program_pid" || status=$?
program_pid=""
cat "$work/program.log"
[ "$status" -eq 0 ] || { echo "the program ended with exit code $status"; exit 1; }
echo "the window closed and the program ended"
