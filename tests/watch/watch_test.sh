#!/usr/bin/env bash
# zeltrona --watch in the window on SDL's dummy drivers, its level's files
# changed under it as an editor saves them: each save plays at once, a
# broken one says why and waits for the next, and --from starts the player
# at its column, in the window and in the recording's replay. What the game
# says on its standard output when a level loads is what is watched.
#   watch_test.sh ZELTRONA GAME_DIR WORK
set -euo pipefail
zeltrona=$1 game=$2 work=$3
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out "$work"/*.err; do [[ -f $f ]] && { echo "--- $f"; cat "$f"; } >&2; done
  exit 1
}

rm -rf "$work"
mkdir -p "$work/home" "$work/lv"
cp "$game"/* "$work/lv/"
cd "$work"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
pid=
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; true' EXIT

# Until FILE holds COUNT lines with TEXT; a run that hangs fails after a while.
wait_for() {  # FILE TEXT [COUNT]
  local i
  for ((i = 0; i < 600; ++i)); do
    (($(grep -cF -- "$2" "$1" || true) >= ${3:-1})) && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended while $1 waited for \"$2\""
    sleep 0.05
  done
  fail "$1 never said \"$2\""
}

start() {  # NAME OPTIONS...
  local name=$1
  shift
  "$zeltrona" --data lv --watch --mute "$@" >"$name.out" 2>"$name.err" &
  pid=$!
}

stop() {  # ends the game as a signal does: status 143, every output whole
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  ((status == 143)) || fail "the game ended with status $status, not 143"
}

start edit --record edit.keys
wait_for edit.out "lv: the player starts at column " 1
prizes=$(sed -n 's/.*; \([0-9]*\) prizes$/\1/p' edit.out)
[[ -n $prizes ]] || fail "no prize count in: $(cat edit.out)"

# A prize taken out of the level, saved as editors do: a new file put in place.
sed -i '0,/,7,/s//,0,/' lv/1.obj
wait_for edit.out "lv/1.obj changed; the level starts again"
wait_for edit.out "; $((prizes - 1)) prizes"

# A picture written again in place, the same bytes: any of the level's files counts.
cp lv/3.GRD grd && cat grd >lv/3.GRD
wait_for edit.out "lv/3.GRD changed; the level starts again"
wait_for edit.out "; $((prizes - 1)) prizes" 2

# A save cut short: the game says why, and waits.
head -c 2000 "$game/1.obj" >cut && mv cut lv/1.obj
wait_for edit.err "zeltrona: Input past end of file (lv/1.obj after "
grep -qF "; waiting for the next save" edit.err || fail "the broken save does not say the game waits: $(cat edit.err)"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "a broken save ended the game"

# The next good save plays.
cp "$game/1.obj" lv/1.obj
wait_for edit.out "; $prizes prizes" 2
stop
grep -qx "# run: assisted (watch)" edit.keys || fail "the recording is not marked watched: $(cat edit.keys)"
grep -q "^# data: [0-9a-f]\{16\}, level 1$" edit.keys || fail "the recording names no data: $(cat edit.keys)"
grep -q "^# from:" edit.keys && fail "a recording from the level's own start names a column"

# --from: the player starts at that column, and the recording replays from there.
start from --from 150 --record from.keys
wait_for from.out "lv: the player starts at column 150, row "
stop
grep -qx "# from: column 150" from.keys || fail "the recording does not name its column: $(cat from.keys)"
grep -qx "# run: assisted (watch, from column 150)" from.keys || fail "not assisted: $(cat from.keys)"
"$zeltrona" --data lv --headless --keys from.keys --frames 1 --trace from.jsonl
head -n 1 from.jsonl | grep -qF '"player":[150,' || fail "the replay did not start at column 150: $(head -c 80 from.jsonl)"
grep -v "^# from:" from.keys >own.keys
"$zeltrona" --data lv --headless --keys own.keys --frames 1 --trace own.jsonl
head -n 1 own.jsonl | grep -qF '"player":[150,' && fail "a script without the line started at column 150"
echo "ok"
