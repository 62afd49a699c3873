#!/bin/bash
# Runs a GUI test program on the X11 platform under a virtual X server with a
# window manager that frames its windows (openbox), where a window's frame
# and its client area have different places. Skips (exit 77) when either is
# missing. Usage: under_window_manager.sh PROGRAM [ARGS...]
set -uo pipefail
command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "Xvfb or openbox missing: skipped"; exit 77; }
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work"

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The manager is running once it owns the screen's manager selection.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || { echo "openbox did not start"; cat "$work/wm.log"; exit 1; }

ZV_TEST_QPA_PLATFORM=xcb "$@"
