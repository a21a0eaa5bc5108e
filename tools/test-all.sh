#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the plain build,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# ThreadSanitizer, fuzz and soak slices, the web page in a real browser, and
# the Windows programs under wine.
#
# Every option a build here relies on is given, so a folder another script
# configured (tools/play.sh makes build/ without tests) is set back; ctest
# fails when it finds no tests. build/ stays in Release, as tools/play.sh and
# bench/run.sh make it, so none of the three rebuilds it all for the others.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)
plain=(-DZD_TESTS=ON -DZD_WINDOW=ON -DZD_FUZZ=OFF -DZD_TSAN=OFF)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${plain[@]}" -DZD_SANITIZE=OFF -DZD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${plain[@]}" -DZD_SANITIZE=ON -DZD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs"

for slice in tests/tsan/ci.sh tests/fuzz/ci.sh tests/soak/ci.sh tests/web/ci.sh tests/windows/ci.sh; do
  echo "== $slice"
  bash "$slice"
done
echo "all tests passed"
