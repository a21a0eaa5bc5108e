#!/usr/bin/env bash
# Installs what building, playing, testing and benchmarking need on Debian,
# when missing, and the packages named as arguments.
set -euo pipefail
exec bash "$(dirname "$0")/install_missing.sh" \
  build-essential cmake ninja-build python3 pkg-config libsdl2-dev libpng-dev zlib1g-dev libzip-dev \
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev \
  xvfb libx11-dev libxdamage-dev libxtst-dev \
  desktop-file-utils appstream man-db x11-utils tiled "$@"
