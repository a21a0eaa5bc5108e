#!/usr/bin/env bash
# The game as a web page. Installs what is missing, builds build-web/site
# (index.html, the script, the wasm and the game folder packed as data) and,
# with `serve`, serves it on 127.0.0.1 at a port it prints.
#   bash tools/web.sh [serve [PORT] | measure]
# `measure` prints the page's budgets, measured in the system's headless
# Chromium (needs the chromium package): what it transfers, how soon the
# title shows, the frames' pace, the browser's CPU beside a floor page, and
# the sound through stalls of the page's thread.
# The game folder is made by a native build's zdtool, in build-web/native,
# which also gives the headless run the browser test compares with.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${ZD_WEB_DIR:-build-web}
[[ $out == /* ]] || out=$PWD/$out
jobs=${ZD_JOBS:-4}

bash tools/install_missing.sh build-essential cmake ninja-build pkg-config libpng-dev zlib1g-dev libzip-dev emscripten nodejs dpkg-dev
# Debian's emcc finds its node modules only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

echo "== the game folder (native zdtool)"
cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZD_WINDOW=OFF -DZD_TESTS=OFF -DZD_BENCH=OFF >/dev/null
cmake --build "$out/native" -j "$jobs" --target zd_game_data zd_game_pack zeltrona zdtool

# A pack's zip is read with libzip, as on the desktop. Debian's emscripten
# has neither it nor zlib, so both are built from Debian's own source
# packages, of the versions the native build uses, once per build folder.
deps=$out/deps
if [[ ! -f $deps/lib/libzip.a || ! -f $deps/lib/libz.a ]]; then
  echo "== zlib and libzip for the page (Debian's sources)"
  rm -rf "$deps" "$out/deps-src"
  mkdir -p "$out/deps-src"
  bash tools/windows/deb_src.sh libzip  # the deb-src entries, where the machine has none (the Windows build's too)
  (
    cd "$out/deps-src"
    for pkg in zlib:zlib1g-dev libzip:libzip-dev; do
      apt-get source -qq --download-only "${pkg%%:*}=$(dpkg-query -W -f='${source:Version}' "${pkg#*:}")" >/dev/null 2>&1
      dpkg-source -x --no-check ./"${pkg%%:*}"_*.dsc "${pkg%%:*}" >/dev/null
    done
    cd zlib
    emconfigure ./configure --static --prefix="$deps" >/dev/null
    emmake make -j "$jobs" install >/dev/null
    cd ..
    # Sizes libzip would measure by running a program, which a cross build cannot.
    emcmake cmake -S libzip -B libzip-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
      -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
      -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
      -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
      -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include" \
      -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4 >/dev/null
    cmake --build libzip-build -j "$jobs" >/dev/null
    cmake --install libzip-build >/dev/null
  )
fi

echo "== the page (emscripten)"
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_ZIP_PREFIX="$deps" \
  -DZD_WINDOW=OFF -DZD_TESTS=OFF -DZD_BENCH=OFF -DZD_WEB_GAME_DIR="$out/native/pack" \
  -DZD_WEB_ZDTOOL="$out/native/tools/zdtool/zdtool" >/dev/null
cmake --build "$out" -j "$jobs"
echo "page: $out/site/index.html"

if [[ ${1:-} == serve ]]; then
  exec node tests/web/serve.mjs "$out/site" "${2:-0}"
elif [[ ${1:-} == measure ]]; then
  [[ -f tests/web/node_modules/playwright-core/package.json ]] || (cd tests/web && npm ci --no-audit --no-fund)
  ZD_WEB_DIR=$out exec node tests/web/measure.mjs
fi
