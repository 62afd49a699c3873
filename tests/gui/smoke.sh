#!/bin/bash
# Starts the real program on its own virtual X server, waits for its window,
# saves a screenshot of it and closes it as the close box would; the program
# must then end by itself with exit code 0. Then starts it twice more with an
# XML file as its argument, as a file manager's "Open with" does: the file
# goes over the remembered one and is remembered in its place.
# Usage: smoke.sh PROGRAM SCREENSHOT.png
set -euo pipefail
program=$(realpath "$1")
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

# shellcheck source=../support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work"
export QT_QPA_PLATFORM=xcb

# Starts the program (from another folder: it must not depend on it) with
# the given arguments, waits for its window, optionally photographs it, closes
# it and expects it to end by itself with exit code 0. Sets $geometry.
run_program() {
  local photo=$1
  shift
  (cd "$work" && exec "$program" "$@") >"$work/program.log" 2>&1 &
  program_pid=$!

  local window=""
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
  geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x","y","w"x"h}')
  echo "window $window at $geometry"
  if [ -n "$photo" ]; then
    sleep 1  # let it paint
    import -window "$window" "$photo"
    echo "screenshot: $photo"
  fi

  python3 "$here/close_window.py" "$window"
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    echo "the program did not end after its window was closed"; cat "$work/program.log"; exit 1
  fi
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  cat "$work/program.log"
  [ "$status" -eq 0 ] || { echo "the program ended with exit code $status"; exit 1; }
}

run_program "$screenshot"
# No window manager runs here: the window stands exactly where and as large
# as the program put it.
[ "$geometry" = "436,323,382x243" ] || { echo "expected the design place and size 436,323,382x243"; exit 1; }
echo "the window closed and the program ended"

# "Open with": a file given on the command line fills the XML file field at
# start, over the remembered one; the settings written at the end hold it.
mkdir -p "$work/dane"
printf '<Deklaracja/>\n' >"$work/dane/pierwsza.xml"
printf '<Deklaracja/>\n' >"$work/dane/druga.xml"
run_program "" "$work/dane/pierwsza.xml"
grep -q "$work/dane/pierwsza.xml" "$settings" || { echo "the given file was not remembered"; cat "$settings"; exit 1; }
run_program "" dane/druga.xml
grep -q "$work/dane/druga.xml" "$settings" || { echo "the given file did not go over the remembered one"; cat "$settings"; exit 1; }
grep -q "pierwsza.xml" "$settings" && { echo "the remembered file stayed"; exit 1; }
echo "a file given on the command line went over the remembered one"
