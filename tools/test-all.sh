#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the plain build,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# short fuzz and soak slices.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZD_SANITIZE=ON -DZD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

for slice in tests/tsan/ci.sh tests/fuzz/ci.sh tests/soak/ci.sh; do
  if [[ -f $slice ]]; then
    echo "== $slice"
    bash "$slice"
  fi
done
echo "all tests passed"
