#!/usr/bin/env bash
# Every benchmark of the game, from one command:
#
#   bash bench/run.sh [build-dir]        (default: build; configured for Release)
#
# Prints the machine, then: headless frames per second, the window repaint
# and frame costs, presenting one picture through SDL, CPU use of the window
# against the least SDL2 program (the floor), time to the first picture,
# frame pacing and key-to-picture delay, each against its yardstick; and the
# sound on devices of every block size with clocks off. The window figures
# run on a private Xvfb display of their own, with SDL's dummy audio driver
# (the sound is still synthesized, nothing is played).
#
# ZD_BENCH_SECONDS   length of each CPU measurement (default 20)
# ZD_BENCH_PACING    length of the pacing measurement (default 60)
# ZD_BENCH_SOUND     length of the sound measurement (default 60)
# ZD_BENCH_QUICK=1   short everything (5 s, 15 s, fewer runs), for a look
# ZD_BENCH_DISPLAY   use this X display instead of starting Xvfb
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
cpu_s=${ZD_BENCH_SECONDS:-20}
pacing_s=${ZD_BENCH_PACING:-60}
runs=10
presses=40
repeat=30
if [[ ${ZD_BENCH_QUICK:-0} == 1 ]]; then
  cpu_s=5 pacing_s=15 runs=3 presses=10 repeat=5
fi

# Every option the figures rely on, whoever configured the folder before
# (tools/play.sh makes build/ without tests or benchmarks; the benchmarks draw
# with the tests' fixtures).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_BENCH=ON -DZD_TESTS=ON -DZD_WINDOW=ON \
  -DZD_SANITIZE=OFF -DZD_TSAN=OFF -DZD_FUZZ=OFF >/dev/null
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --build "$build" -j"$(nproc)" >/dev/null

game=$build/app/zeltrona
data=$build/game
watch=$build/bench/host/zd_xwatch
floor=$build/bench/host/zd_floor
timer=$build/bench/zd_proc_timer
tmp=$(mktemp -d /tmp/zd-bench-run-XXXXXX)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A game that keeps playing: the player walks right off the start ledge to
# the first prize (its sound, which holds the frame, is over within two
# seconds), then back and forth on the ground below at the keyboard's repeat
# rate, the camera following now and then, ten lives kept for as long as it runs.
awk 'BEGIN { for (f = 10; f < 70; f += 6) print f, "right";
             split("left left left right right right right left", k, " ");
             for (f = 70; f <= 400000; f += 6) print f, k[(n++ % 8) + 1] }' >"$tmp/walk.keys"
win=$root/data/win.keys

echo "== machine"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; $(uname -sr)"
echo "build: $build ($type); SDL $(sdl2-config --version 2>/dev/null || echo '?')"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine moves the window figures)"
echo

echo "== headless (whole process: start, level, title, frames), against its yardsticks"
hello=$build/bench/zd_hello
"$game" --headless --data "$data" --keys "$win" --frames 100000 --trace "$tmp/win.trace"
last=$(tail -n 1 "$tmp/win.trace")
frames=$(grep -o '"frame":[0-9]*' <<<"$last" | cut -d: -f2)
echo "winning script: the game ends with $(grep -o '"end":"[^"]*"' <<<"$last" | cut -d'"' -f4) in frame $frames"
# The player standing on the shipped level after the title: lifts, walkers
# and stars move, nothing else.
echo "# nothing after the title" >"$tmp/quiet.keys"
timed() {  # label, then zd_proc_timer's arguments; the line goes to timed_out too
  printf '%-38s' "$1"
  shift
  timed_out=$("$timer" "$@") || { echo "failed"; timed_out=; return; }
  echo "$timed_out"
}
fps_of() { sed -n 's/.*  \([0-9]*\) frames\/s.*/\1/p' <<<"$1"; }
ratio_of() { sed -n 's/.*ratio median \([0-9.]*\).*/\1/p' <<<"$1"; }
timed "hello (zd_hello):" --repeat "$repeat" -- "$hello"
timed "process start alone (--version):" --repeat "$repeat" --yardstick "$hello" -- "$game" --version
timed "start-up and title alone:" --repeat "$repeat" --yardstick "$hello" -- \
  "$game" --headless --data "$data" --keys "$win" --frames 0
timed "winning script, no trace:" --repeat "$repeat" --frames "$frames" --yardstick "$hello" -- \
  "$game" --headless --data "$data" --keys "$win" --frames 100000
start_ratio=$(ratio_of "$timed_out")
timed "winning script, --trace FILE:" --repeat "$repeat" --frames "$frames" --fresh "$tmp/t.jsonl" -- \
  "$game" --headless --data "$data" --keys "$win" --frames 100000 --trace "$tmp/t.jsonl"
long=200000
timed "quiet, $long frames, no trace:" --repeat 5 --frames $long -- \
  "$game" --headless --data "$data" --keys "$tmp/quiet.keys" --frames $long
timed "quiet, $long frames, --trace FILE:" --repeat 5 --frames $long --fresh "$tmp/t.jsonl" -- \
  "$game" --headless --data "$data" --keys "$tmp/quiet.keys" --frames $long --trace "$tmp/t.jsonl"
quiet_fps=$(fps_of "$timed_out")
timed "walking, $long frames, no trace:" --repeat 5 --frames $long -- \
  "$game" --headless --data "$data" --keys "$tmp/walk.keys" --frames $long
timed "walking, $long frames, --trace FILE:" --repeat 5 --frames $long --fresh "$tmp/t.jsonl" -- \
  "$game" --headless --data "$data" --keys "$tmp/walk.keys" --frames $long --trace "$tmp/t.jsonl"
walk_fps=$(fps_of "$timed_out")
rm -f "$tmp/t.jsonl"
echo "(a traced run writes a new file in $tmp, about 1.1 kB a frame; the ratios are pair by pair, each run beside a run"
echo " of zd_hello, a C++ \"hello\" built and linked as the game is)"
startup=$("$build/bench/zd_bench" --benchmark_filter=StartUpAndTitle 2>/dev/null | awk '/^BM_StartUpAndTitle/ { print $2, $3 }')
echo "goals:"
awk -v q="$quiet_fps" -v w="$walk_fps" -v s="$start_ratio" -v u="$startup" 'BEGIN {
  printf "  trace, quiet level:    %.2f M frames/s = %.2f× the 1 M frames/s goal (≥ 1)\n", q / 1e6, q / 1e6
  printf "  trace, walking:        %.2f M frames/s = %.2f× the 1 M frames/s goal (≥ 1)\n", w / 1e6, w / 1e6
  printf "  headless start:        the winning replay = %.2f× a hello, pair by pair (goal ≤ 2.5)\n", s
  printf "  start-up and title:    %s in the process (BM_StartUpAndTitle)\n", u
}'
echo

echo "== draw_window and a frame of play (Google Benchmark, bench/game_bench.cpp)"
"$build/bench/zd_bench" 2>/dev/null | sed -n '/^Benchmark/,$p'

echo "== rewind: a minute's memory and one step back (Google Benchmark, bench/rewind_bench.cpp)"
"$build/bench/zd_rewind_bench" 2>/dev/null | sed -n '/^Benchmark/,$p'
echo

sound_s=${ZD_BENCH_SOUND:-60}
[[ ${ZD_BENCH_QUICK:-0} == 1 ]] && sound_s=15
echo "== sound: the title tune for $sound_s s into SDL's disk writer, every block size a device asks for (* the game's own)"
echo "   with the writer's own clock and one 9 % fast and 9 % slow, fifteen devices at once (tools/audio, zd_audio_measure --all)"
if [[ -x $build/tools/audio/zd_audio_measure ]]; then
  "$build/tools/audio/zd_audio_measure" --all --seconds "$sound_s" 2>/dev/null || true
else
  echo "(skipped: zd_audio_measure was not built)"
fi
echo

if [[ ! -x $watch ]]; then
  echo "(window benchmarks skipped: zd_xwatch was not built; it needs libx11-dev libxdamage-dev libxtst-dev)"
  exit 0
fi
if [[ -n ${ZD_BENCH_DISPLAY:-} ]]; then
  export DISPLAY=$ZD_BENCH_DISPLAY
else
  command -v Xvfb >/dev/null || { echo "(window benchmarks skipped: no Xvfb)"; exit 0; }
  n=91
  while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  sleep 0.3
fi
export SDL_AUDIODRIVER=dummy
xpid=()
[[ -n $xvfb_pid ]] && xpid=(--xpid "$xvfb_pid")
renderer=$(SDL_RENDER_DRIVER= "$build/bench/host/zd_present_bench" --benchmark_filter=ColourTable 2>/dev/null |
  awk '/BM_ColourTable/ { print $NF }')
echo "== window: display $DISPLAY$([[ -n $xvfb_pid ]] && echo ' (Xvfb 1280x1024)'), renderer SDL picks: $renderer," \
  "window 960x720 (--scale 3)"
echo

echo "== presenting one picture (Google Benchmark, bench/host/present_bench.cpp)"
for r in "" software; do
  echo "renderer ${r:-$renderer}:"
  SDL_RENDER_DRIVER=$r "$build/bench/host/zd_present_bench" 2>/dev/null | sed -n '/^Benchmark/,$p'
done
echo

echo "== a present of the window host itself, by how much changed (Google Benchmark, bench/host/host_present_bench.cpp)"
for way in surface renderer; do
  echo "ZD_PRESENT=$way$([[ $way == surface ]] && echo ' (the way it takes on X11)'):"
  ZD_PRESENT=$way "$build/bench/host/zd_host_present_bench" 2>/dev/null | sed -n '/^Benchmark/,$p'
done
echo

# One CPU measurement: the program's share of a core, and its ratio to the
# floor measured last in the same block, against the goal.
floor_pct=
cpu_row() {  # label, goal ("" for none), then the command
  local label=$1 goal=$2 out pct
  shift 2
  printf '  %-34s' "$label"
  if ! out=$("$watch" cpu --seconds "$cpu_s" --settle 3 "${xpid[@]}" -- "$@" 2>/dev/null); then
    echo "failed"
    return
  fi
  pct=$(sed -n 's/.*program \([0-9.]*\) %.*/\1/p' <<<"$out")
  if [[ $label == floor* ]]; then
    floor_pct=$pct
    echo "$out"
  else
    printf '%s  = %s× the floor%s\n' "$out" "$(awk -v a="$pct" -v b="$floor_pct" 'BEGIN { printf "%.3f", a / b }')" \
      "${goal:+ (goal ≤ $goal×)}"
  fi
}
echo "== CPU use at 70 frames per second, $cpu_s s each, % of one core (all threads, /proc/PID/stat), against the floor"
echo "the game presenting its own way (on X11: the window's surface, the changed rectangles only), the floor through $renderer:"
# The floor moves by a quarter from one measurement to the next on a busy
# machine: each row with a goal has a floor of its own just before it.
cpu_row "floor (zd_floor)" "" "$floor" --fps 70 --scale 3
cpu_row "game, title" 0.05 "$game" --data "$data" --scale 3
cpu_row "floor (zd_floor)" "" "$floor" --fps 70 --scale 3
cpu_row "game, play (walking)" 0.5 "$game" --data "$data" --scale 3 --replay "$tmp/walk.keys"
cpu_row "floor (zd_floor)" "" "$floor" --fps 70 --scale 3
cpu_row "game, play (win.keys)" 0.5 "$game" --data "$data" --scale 3 --replay "$win"
cpu_row "game, title, --mute" "" "$game" --data "$data" --scale 3 --mute
cpu_row "game, play (walking), --mute" "" "$game" --data "$data" --scale 3 --replay "$tmp/walk.keys" --mute
cpu_row "game, play, --square-pixels" "" "$game" --data "$data" --scale 3 --square-pixels --replay "$tmp/walk.keys"
for r in "" software; do
  echo "the game through a renderer as well (ZD_PRESENT=renderer), both through ${r:-$renderer}:"
  export SDL_RENDER_DRIVER=$r
  cpu_row "floor (zd_floor)" "" "$floor" --fps 70 --scale 3
  cpu_row "game, title" "" env ZD_PRESENT=renderer "$game" --data "$data" --scale 3
  cpu_row "game, play (walking)" "" env ZD_PRESENT=renderer "$game" --data "$data" --scale 3 --replay "$tmp/walk.keys"
  [[ -z $r ]] && cpu_row "game, play (win.keys)" "" env ZD_PRESENT=renderer "$game" --data "$data" --scale 3 --replay "$win"
done
unset SDL_RENDER_DRIVER
echo "(pictures/s: presents that reached the X server; a frame that changed nothing presents nothing)"
echo

first_row() {  # label, then the command; the median goes to first_ms
  printf '  %-28s' "$1"
  shift
  local out
  out=$("$watch" first --runs "$runs" -- "$@" 2>/dev/null) || { echo "failed"; first_ms=; return; }
  echo "$out"
  first_ms=$(sed -n 's/.*first picture median \([0-9.]*\) ms.*/\1/p' <<<"$out")
}
echo "== start to first picture on screen ($runs runs; from fork to the first non-black drawing the X server reports)"
first_row "floor:" "$floor" --scale 3
floor_first=$first_ms
first_row "game, through a renderer:" env ZD_PRESENT=renderer "$game" --data "$data" --scale 3
first_row "game:" "$game" --data "$data" --scale 3
awk -v g="$first_ms" -v f="$floor_first" \
  'BEGIN { if (g && f) printf "  game = %.2f× the floor (goal: no slower than the 139 ms before)\n", g / f }'
echo

echo "== frame pacing over $pacing_s s at 70 fps (times the X server's drawing reports arrive)"
echo "game, play (walking):"
"$watch" pacing --seconds "$pacing_s" --settle 3 -- "$game" --data "$data" --scale 3 --replay "$tmp/walk.keys" 2>/dev/null
echo "floor:"
"$watch" pacing --seconds "$pacing_s" --settle 3 -- "$floor" --fps 70 --scale 3 2>/dev/null
echo

echo "== every frame's start over $pacing_s s at 70 fps (logged inside the loop by zd_frame_log; frames that present nothing too)"
end=$((pacing_s * 70))
awk -v end="$end" '$1 < end' "$tmp/walk.keys" >"$tmp/walk-end.keys"
echo "$end esc" >>"$tmp/walk-end.keys"
"$build/bench/host/zd_frame_log" "$data" "$tmp/walk-end.keys" "$tmp/frames.log" >/dev/null 2>&1
awk 'NR > 1 { d = ($1 - prev) * 1000; print d } { prev = $1 }' "$tmp/frames.log" | sort -n | awk -v period=14.2857 '
  { v[NR] = $1; s += $1; ss += $1 * $1 }
  END {
    if (NR < 2) { print "  (no frames logged)"; exit }
    m = s / NR
    printf "  %d frames; frame length (ms): min %.2f  p1 %.2f  median %.2f  p99 %.2f  max %.2f  sd %.3f  mean %.4f (period %.4f)\n",
      NR + 1, v[1], v[int(NR * 0.01) + 1], v[int(NR / 2) + 1], v[int(NR * 0.99)], v[NR], sqrt(ss / NR - m * m), m, period
  }'
echo

echo "== key-down to picture ($presses XTEST key-downs at random moments, left and right by turns)"
latency_row() {  # label, then zd_xwatch latency's options, --, the command; the median goes to latency_ms
  printf '  %-10s' "$1"
  shift
  local out
  out=$("$watch" latency --presses "$presses" "$@" 2>/dev/null) || { echo "failed"; latency_ms=; return; }
  echo "$out"
  latency_ms=$(sed -n 's/.* median \([0-9.]*\) .*/\1/p' <<<"$out")
}
latency_row "floor:" --cell 0,0,320,200 -- "$floor" --fps 70 --scale 3
floor_latency=$latency_ms
latency_row "game:" --title-key -- "$game" --data "$data" --scale 3
awk -v g="$latency_ms" -v f="$floor_latency" \
  'BEGIN { if (g && f) printf "  game median = %.2f× the floor'"'"'s (goal: no slower than the 9.1 ms before)\n", g / f }'
echo

echo "== nobody looking: play (walking), $cpu_s s in each state, % of one core (goal ≤ 1 %; drawn whole when in sight again)"
unseen_rows() {
  "$watch" unseen --seconds "$cpu_s" --settle 3 "${xpid[@]}" -- "$game" --data "$data" --scale 3 \
    --replay "$tmp/walk.keys" 2>/dev/null | sed 's/^(/  (/' || echo "  failed"
}
unseen_rows
if [[ -n $xvfb_pid ]] && command -v openbox >/dev/null; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1
  unseen_rows
  kill "$wm_pid" 2>/dev/null || true
  wait "$wm_pid" 2>/dev/null || true
else
  echo "  (minimized and on another desktop: needs openbox on the private Xvfb)"
fi
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
