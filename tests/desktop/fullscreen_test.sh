#!/usr/bin/env bash
# --fullscreen on a bare X server (no window manager, as in a kiosk
# session) covers the whole screen with the window, not just SDL's idea of it.
#   fullscreen_test.sh ZELTRONA GAME_DIR WORK_DIR
set -euo pipefail
game=$1
data=$2
work=$3
source "$(dirname "$0")/../support/xvfb.sh"
need_tools Xvfb xwininfo
rm -rf "$work"
mkdir -p "$work"
game_pid=
xvfb=
trap 'kill $game_pid $xvfb 2>/dev/null || true' EXIT
start_xvfb "$work"
SDL_AUDIODRIVER=dummy "$game" --data "$data" --fullscreen --mute </dev/null >"$work/out" 2>"$work/err" &
game_pid=$!
geometry=
for _ in $(seq 100); do
  geometry=$(xwininfo -name "zeltrona drubis -part xiro-" 2>/dev/null | grep -E 'Absolute|Width|Height' | awk '{print $NF}' | tr '\n' ' ' || true)
  [[ $geometry == "0 0 1024 768 " ]] && break
  sleep 0.1
done
[[ $geometry == "0 0 1024 768 " ]] || { cat "$work/err"; echo "FAIL: the window is at x y w h = $geometry"; exit 1; }
echo "fullscreen window: $geometry"
