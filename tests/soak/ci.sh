#!/usr/bin/env bash
# A short slice of the soak under AddressSanitizer and UndefinedBehaviorSanitizer:
# generated levels played with random keys, every actor checked after every
# frame. The full soak is the same driver with --levels 1000 --frames 10000.
#   ZD_SOAK_BUILD  build folder (default under /tmp)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZD_SOAK_BUILD:-${TMPDIR:-/tmp}/zd-ci-$(printf %s "$repo" | md5sum | cut -c1-8)/soak}

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZD_SANITIZE=ON -DZD_WINDOW=OFF \
  -DZD_TESTS=ON -DZD_TSAN=OFF -DZD_FUZZ=OFF -DZD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zd_soak
# Another seed than the full soak's, so CI adds levels rather than repeating them.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/soak/zd_soak" --levels 250 --frames 4000 --seed 2 --jobs "$(nproc)"
