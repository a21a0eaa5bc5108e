#!/usr/bin/env bash
# Builds the Debian package zeltrona_VERSION_ARCH.deb into the project
# folder: a Release build installed into /usr in a staging folder, with the
# dependencies dpkg-shlibdeps finds in the program, then checked by lintian.
#   bash tools/package.sh [BUILD_DIR]     (default build-package)
# ZD_JOBS sets the build's parallel jobs (default: every core).
# The same sources give the same package byte for byte: every time in it is
# SOURCE_DATE_EPOCH, by default the last commit's.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${1:-build-package}
bash tools/deps.sh dpkg-dev lintian
export LC_ALL=C  # the order of every sorted list
release_date=$(sed -n 's/^set(ZD_RELEASE_DATE \([0-9-]*\)).*/\1/p' dist/CMakeLists.txt)
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date -u -d "$release_date" +%s)
fi
export SOURCE_DATE_EPOCH

# Debian's hardening flags, as a package build of Debian's own would use,
# given on every run: CMake reads CXXFLAGS only into a new build folder.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
mkdir -p "$build"
# The source folder is "." in the programs already; the build folder's name
# must not reach them either (their build id hashes the debug paths).
cxxflags="$CPPFLAGS $CXXFLAGS -ffile-prefix-map=$(cd "$build" && pwd)=build"
# Debian puts games in /usr/games; the program finds /usr/share/zeltrona from there.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DZD_TESTS=OFF -DZD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${ZD_JOBS:-$(nproc)}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
homepage=$(sed -n 's/^ZD_WEB_URL:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
maintainer=${ZD_MAINTAINER:-"Zeltrona developers <dev@zeltrona.invalid>"}
date=$(date -R -u -d "$release_date")
deb=$top/zeltrona_${version}_${arch}.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/debian/zeltrona
umask 022
DESTDIR=$root cmake --install "$build" --strip >/dev/null

# What Debian asks of every package: compressed manual pages and changelog,
# a copyright file, here in the machine-readable format.
gzip -9n "$root/usr/share/man/man6/zeltrona.6"
doc=$root/usr/share/doc/zeltrona
mkdir -p "$doc"
printf 'zeltrona (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$version" "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"
{
  sed "s|@HOMEPAGE@|$homepage|; s|@MAINTAINER@|$maintainer|" dist/copyright.in
  echo
  echo "License: Expat"
  # The licence's own words, as a paragraph's lines: a blank line is " .".
  sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
# The runtime libraries the programs really link, as Debian names them:
# the window's program (in libexec) brings SDL's, zdtool (there too, for the
# Tiled extension) libpng's.
mkdir -p "$root/DEBIAN"
printf 'Source: zeltrona\n\nPackage: zeltrona\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O debian/zeltrona/usr/games/zeltrona debian/zeltrona/usr/libexec/zeltrona/zeltrona-window \
  debian/zeltrona/usr/libexec/zeltrona/zdtool |
  sed -n 's/^shlibs:Depends=//p')

(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<CONTROL
Package: zeltrona
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: games
Priority: optional
Homepage: $homepage
Description: side-scrolling action game on a 320x200 screen of 256 colours
 zeltrona drubis -part xiro- is a side-scrolling action game for one player
 at a keyboard or a game controller, with square-wave tones. Walk and jump
 along a level of lifts, blocks, springs, hazards and patrolling walkers, and
 take every prize; each hurt costs one of ten lives.
 .
 A headless mode plays key scripts without window or sound, for tests and
 replays.
CONTROL

# Every file's time is the sources' (dpkg-deb stamps the archive itself with it).
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
echo "Depends: $depends"
lintian --tag-display-limit 0 "$deb" || { echo "lintian found errors" >&2; exit 1; }
