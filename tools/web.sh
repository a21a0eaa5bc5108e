#!/usr/bin/env bash
# The game as a web page. Installs what is missing, builds build-web/site
# (index.html, the script, the wasm and the game folder packed as data) and,
# with `serve`, serves it on 127.0.0.1 at a port it prints.
#   bash tools/web.sh [serve [PORT] | measure]
# `measure` prints the page's budgets, measured in the system's headless
# Chromium (needs the chromium package).
# The game folder is made by a native build's zdtool, in build-web/native,
# which also gives the headless run the browser test compares with.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${ZD_WEB_DIR:-build-web}
[[ $out == /* ]] || out=$PWD/$out
jobs=${ZD_JOBS:-4}

bash tools/install_missing.sh build-essential cmake ninja-build pkg-config libpng-dev zlib1g-dev libzip-dev emscripten nodejs
# Debian's emcc finds its node modules only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

echo "== the game folder (native zdtool)"
cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZD_WINDOW=OFF -DZD_TESTS=OFF -DZD_BENCH=OFF >/dev/null
cmake --build "$out/native" -j "$jobs" --target zd_game_data zeltrona

echo "== the page (emscripten)"
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZD_WINDOW=OFF -DZD_TESTS=OFF -DZD_BENCH=OFF -DZD_WEB_GAME_DIR="$out/native/game" >/dev/null
cmake --build "$out" -j "$jobs"
echo "page: $out/site/index.html"

if [[ ${1:-} == serve ]]; then
  exec node tests/web/serve.mjs "$out/site" "${2:-0}"
elif [[ ${1:-} == measure ]]; then
  [[ -f tests/web/node_modules/playwright-core/package.json ]] || (cd tests/web && npm ci --no-audit --no-fund)
  ZD_WEB_DIR=$out exec node tests/web/measure.mjs
fi
