#!/usr/bin/env bash
# The game for 64-bit Windows, cross-built with Debian's mingw-w64 into
# build-windows/bin: zeltrona.exe (a console program), zeltrona-window.exe
# (a desktop program), SDL2.dll and, with ZD_WINDOWS_TESTS=ON, the tests,
# which ctest runs under wine.
#   bash tools/windows.sh [package]
# `package` also makes build-windows/zeltrona-VERSION-windows-x64.zip and the
# installer build-windows/zeltrona-VERSION-setup-x64.exe.
# Installs what is missing. SDL2 and libzip are built from Debian's own source packages
# (source entries are derived from the machine's package sources when apt
# has none) and kept in build-windows/deps with GoogleTest, so a second run
# only rebuilds the game. The game's data and icons are made by a native
# build's zdtool, in build-windows/native.
# ZD_WINDOWS_DIR sets the folder, ZD_JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=${ZD_WINDOWS_DIR:-build-windows}
[[ $out == /* ]] || out=$top/$out
jobs=${ZD_JOBS:-$(nproc)}
tests=${ZD_WINDOWS_TESTS:-OFF}
mode=${1:-build}
[[ $mode == build || $mode == package ]] || { echo "usage: bash tools/windows.sh [package]" >&2; exit 2; }
toolchain=$top/tools/windows/mingw.cmake
step() { echo "== $1 ($(date +%T))"; }

step "what the build needs"
need=(build-essential cmake ninja-build pkg-config libpng-dev zlib1g-dev libzip-dev dpkg-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)
[[ $tests == ON ]] && need+=(googletest)
[[ $mode == package ]] && need+=(nsis zip)
bash tools/install_missing.sh "${need[@]}"

# SDL2 and GoogleTest for Windows, each built once into one prefix; a
# stamp names what it was built from, so a change rebuilds it.
deps=$out/deps
prefix=$deps/prefix
build_dep() {  # NAME SOURCE_DIR VERSION CMAKE_OPTIONS...
  local name=$1 src=$2 version=$3
  shift 3
  local stamp
  stamp="$version $(sha256sum "$toolchain" | cut -c1-16) $(x86_64-w64-mingw32-g++-posix -dumpfullversion)"
  [[ -f $deps/$name.stamp && $(cat "$deps/$name.stamp") == "$stamp" ]] && return
  step "$name for Windows, from $version"
  rm -rf "$deps/$name-build"
  { cmake -S "$src" -B "$deps/$name-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
    cmake --build "$deps/$name-build" -j "$jobs" && cmake --install "$deps/$name-build" --strip; } >"$deps/$name.log" 2>&1 ||
    { tail -50 "$deps/$name.log"; exit 1; }
  echo "$stamp" >"$deps/$name.stamp"
}
mkdir -p "$deps/src"
sdl_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -1)
if [[ -z $sdl_src ]]; then
  step "SDL2's Debian source package"
  bash tools/windows/deb_src.sh libsdl2
  (cd "$deps/src" && apt-get source -qq libsdl2 2>&1 | grep -vE '^(dpkg-source: info|W: Download is performed unsandboxed)' || true)
  sdl_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -1)
  [[ -n $sdl_src ]] || { echo "apt-get source libsdl2 gave no source folder" >&2; exit 1; }
fi
build_dep sdl2 "$sdl_src" "$(basename "$sdl_src")" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
# libzip, for level packs, of the version the native build uses, static, over
# the cross compiler's zlib.
zip_version=$(dpkg-query -W -f='${source:Version}' libzip-dev)
zip_src=$deps/src/libzip-$zip_version
if [[ ! -d $zip_src ]]; then
  step "libzip's Debian source package"
  bash tools/windows/deb_src.sh libzip
  rm -rf "$deps/src/libzip-get" && mkdir -p "$deps/src/libzip-get"
  (cd "$deps/src/libzip-get" && apt-get source -qq --download-only "libzip=$zip_version" >/dev/null 2>&1 &&
     dpkg-source -x --no-check ./libzip_*.dsc "$zip_src" >/dev/null) || { echo "apt-get source libzip=$zip_version failed" >&2; exit 1; }
fi
build_dep libzip "$zip_src" "libzip-$zip_version" -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF
[[ $tests == ON ]] && build_dep googletest /usr/src/googletest "googletest-$(dpkg-query -W -f='${Version}' googletest)" \
  -DBUILD_GMOCK=OFF

step "the game's data and icons (native zdtool)"
cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZD_WINDOW=OFF -DZD_TESTS=OFF -DZD_BENCH=OFF >/dev/null
cmake --build "$out/native" -j "$jobs" --target zdtool zeltrona

step "the game for Windows (mingw-w64)"
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DZD_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DZD_ZDTOOL="$out/native/tools/zdtool/zdtool" \
  -DZD_WINDOW=ON -DZD_TESTS="$tests" -DZD_BENCH=OFF -DZD_FUZZ=OFF >/dev/null
cmake --build "$out" -j "$jobs"
echo "programs: $out/bin"

[[ $mode == package ]] || exit 0
step "the zip and the installer"
bash tools/windows/package.sh "$out"
