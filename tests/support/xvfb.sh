# Sourced by the tests that need a display: starts an Xvfb server of the
# test's own (it picks a free display itself and tells its number), exports
# DISPLAY for it and sets xvfb_pid, which the test's cleanup kills.
# Usage: start_xvfb WORK_FOLDER
start_xvfb() {
  local work="$1"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
}
