#!/usr/bin/env bash
# Builds the Debian package zeltrona_VERSION_ARCH.deb into the project
# folder: a Release build installed into /usr in a staging folder, with the
# dependencies dpkg-shlibdeps finds in the program, then checked by lintian.
#   bash tools/package.sh [BUILD_DIR]     (default build-package)
# ZD_JOBS sets the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${1:-build-package}
bash tools/deps.sh dpkg-dev lintian

# Debian's hardening flags, as a package build of Debian's own would use.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"  # CMake reads no CPPFLAGS
# Debian puts games in /usr/games; the program finds /usr/share/zeltrona from there.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  -DZD_TESTS=OFF -DZD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${ZD_JOBS:-$(nproc)}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
homepage=$(sed -n 's/^ZD_WEB_URL:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
maintainer=${ZD_MAINTAINER:-"Zeltrona developers <dev@zeltrona.invalid>"}
date=$(date -R -u -d "$(sed -n 's/^set(ZD_RELEASE_DATE \([0-9-]*\)).*/\1/p' dist/CMakeLists.txt)")
deb=$top/zeltrona_${version}_${arch}.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/debian/zeltrona
umask 022
DESTDIR=$root cmake --install "$build" --strip >/dev/null

# What Debian asks of every package: compressed manual pages and changelog,
# a copyright file.
gzip -9n "$root/usr/share/man/man6/zeltrona.6"
doc=$root/usr/share/doc/zeltrona
mkdir -p "$doc"
printf 'zeltrona (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$version" "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"
{
  echo "zeltrona drubis -part xiro-, written by the zeltrona developers ($homepage)."
  echo
  echo "Copyright (c) 2026 the zeltrona developers, under the MIT licence:"
  echo
  sed -n '/^Permission/,$p' LICENSE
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
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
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

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
echo "Depends: $depends"
lintian --tag-display-limit 0 "$deb" || { echo "lintian found errors" >&2; exit 1; }
