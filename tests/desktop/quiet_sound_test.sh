#!/usr/bin/env bash
# Without a sound device the terminal gets one line from the game and none
# from the sound library: ALSA, asked for a device it does not have, would
# otherwise print lines of its own.
#   quiet_sound_test.sh ZELTRONA GAME_DIR WORK_DIR
set -euo pipefail
game=$1
data=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
printf '1 esc\n' >"$work/keys"
status=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa AUDIODEV=no-such-device \
  "$game" --data "$data" --replay "$work/keys" </dev/null >"$work/out" 2>"$work/err" || status=$?
cat "$work/err"
[[ $status -eq 0 ]] || { echo "FAIL: status $status"; exit 1; }
[[ $(wc -l <"$work/err") -eq 1 ]] || { echo "FAIL: stderr is not one line"; exit 1; }
grep -q '^zeltrona: no sound' "$work/err" || { echo "FAIL: the line does not say there is no sound"; exit 1; }
