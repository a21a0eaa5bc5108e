#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game on the shipped data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_WINDOW=ON -DZD_TESTS=OFF -DZD_BENCH=OFF \
  -DZD_SANITIZE=OFF -DZD_TSAN=OFF -DZD_FUZZ=OFF >/dev/null
cmake --build build
exec build/app/zeltrona --data build/pack "$@"
