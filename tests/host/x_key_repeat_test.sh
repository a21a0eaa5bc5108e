#!/usr/bin/env bash
# Only the game's own key repeat reaches the game, through a real X server
# whose repeat is on and fast: a held key, printable or not, bound to an
# action or not, gives the game one press, then after half a second one
# press every 6 or 7 frames (10.9 a second), and a key bound to an action
# gives no character of its own.
#   x_key_repeat_test.sh ZELTRONA GAME_DIR WORK_DIR
set -euo pipefail
game=$1
data=$2
work=$3
source "$(dirname "$0")/../support/xvfb.sh"
need_tools Xvfb xdotool xset
rm -rf "$work"
mkdir -p "$work"
game_pid=
xvfb=
trap 'kill $game_pid $xvfb 2>/dev/null || true' EXIT
start_xvfb "$work"
xset r on
xset r rate 250 40  # the server repeats 40 times a second after 250 ms

printf 'key.right = Right, D\n' >"$work/settings.ini"

# hold KEY (an X key name) for 1.5 s in play; the recording is OUT.
hold() {
  local key=$1 out=$2
  HOME="$work/home" XDG_STATE_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
    "$game" --data "$data" --mute --settings "$work/settings.ini" --record "$out" </dev/null >"$work/out" 2>"$work/err" &
  game_pid=$!
  find_window || { cat "$work/err"; echo "FAIL: no window"; exit 1; }
  sleep 0.5
  xdotool key Return  # leaves the title
  sleep 0.7
  xdotool keydown "$key"
  sleep 1.5
  xdotool keyup "$key"
  sleep 0.3
  kill -TERM $game_pid
  wait $game_pid || true
  game_pid=
}

# The frames at which the recording OUT has KEY (its script name).
frames_of() { grep -v '^#' "$1" | awk -v k="$2" '$2 == k { print $1 }' | tr '\n' ' '; }

# The presses of a held key: a first one, the next after at least 30
# frames, then about 6.4 frames apart, and at least 6 of them. A frame held
# up by a busy machine may bring one repeat close to the one before; the
# server's own, 40 a second, would bring them all.
check_rhythm() {
  local name=$1 frames=$2 close=0
  read -ra f <<<"$frames"
  (( ${#f[@]} >= 6 )) || { echo "FAIL: $name: only ${#f[@]} presses: $frames"; exit 1; }
  (( f[1] - f[0] >= 30 )) || { echo "FAIL: $name: the first repeat came too soon: $frames"; exit 1; }
  for ((i = 2; i < ${#f[@]}; ++i)); do
    (( f[i] - f[i-1] >= 5 )) || close=$((close + 1))
  done
  (( close <= 1 )) || { echo "FAIL: $name: $close presses came at the server's repeat: $frames"; exit 1; }
  echo "$name: $frames"
}

# X key name, the key the recording names, whether its character may show.
cases=(
  "k k"
  "space space"
  "Right right"
  "d right"  # bound to right: no "d" of its own
)
for row in "${cases[@]}"; do
  read -r xkey script <<<"$row"
  hold "$xkey" "$work/$xkey.keys"
  check_rhythm "$xkey" "$(frames_of "$work/$xkey.keys" "$script")"
done
strays=$(frames_of "$work/d.keys" d)
[[ -z $strays ]] || { echo "FAIL: the bound key D gave its character at frames $strays"; exit 1; }
echo "only the game's repeat reaches the game"
