#!/usr/bin/env bash
# ThreadSanitizer on the audio hand-off: the game thread queues and silences
# tones while SDL's audio thread (dummy driver) renders them. Any report fails.
#   ZD_TSAN_BUILD  build folder (default under /tmp)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZD_TSAN_BUILD:-${TMPDIR:-/tmp}/zd-ci-$(printf %s "$repo" | md5sum | cut -c1-8)/tsan}

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_TSAN=ON -DZD_TESTS=ON -DZD_WINDOW=ON \
  -DZD_SANITIZE=OFF -DZD_FUZZ=OFF -DZD_BENCH=OFF >/dev/null
# The tests that run the synthesizer and the SDL host, wherever they are built.
targets=()
for t in zd_tsan_tests zd_host_tests zd_sdl_host_tests; do
  cmake --build "$build" --target help | grep -q "^$t:" && targets+=("$t")
done
if ((${#targets[@]} == 0)); then
  echo "tsan: no audio tests to run" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
for t in "${targets[@]}"; do
  exe=$(find "$build/tests" -type f -name "$t" -perm -u+x | head -n 1)
  if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      "$exe" >"$log" 2>&1 || grep -q "ThreadSanitizer" "$log"; then
    echo "tsan: $t FAILED"
    cat "$log"
    failed=1
  else
    echo "tsan: $t $(grep -E '^\[  PASSED  \]' "$log" || echo passed), no ThreadSanitizer report"
  fi
done
exit "$failed"
