# Sourced by the window's tests that need a real X server: a private Xvfb
# display for the test alone, and the game's window found on it.
#   need_tools TOOL...   skips the test (status 77) when one is missing
#   start_xvfb WORK_DIR  starts Xvfb, exports DISPLAY; its process is $xvfb
#   find_window          the game's window id in $window, waited for

need_tools() {
  for tool; do
    command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
  done
}

start_xvfb() {
  local work=$1
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")
}

find_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name "zeltrona drubis -part xiro-" 2>/dev/null | head -1 || true)
    [[ -n $window ]] && return 0
    sleep 0.1
  done
  return 1
}
