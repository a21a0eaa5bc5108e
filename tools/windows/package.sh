#!/usr/bin/env bash
# Packs a Windows build (tools/windows.sh) as a portable zip and an NSIS
# installer, both from one install of the build:
#   BUILD/zeltrona-VERSION-windows-x64.zip   a folder that runs from anywhere
#   BUILD/zeltrona-VERSION-setup-x64.exe     /S installs silently, its uninstaller too
#   bash tools/windows/package.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=zeltrona-$version-windows-x64
work=$build/package
stage=$work/$name
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
# The same bytes from the same sources: one date on every file, sorted names.
date=$(sed -n 's/^set(ZD_RELEASE_DATE \([0-9-]*\)).*/\1/p' dist/CMakeLists.txt)
find "$stage" -exec touch -h -d "$date 00:00:00 UTC" {} +

zip=$build/$name.zip
rm -f "$zip"
(cd "$work" && find "$name" | LC_ALL=C sort | zip -q -X -9 "$zip" -@)
echo "$zip"

# What the installer puts in, and the uninstaller takes away: each file by
# name, then the folders deepest first.
win() { printf '%s' "${1//\//\\}"; }
{
  (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort) | while read -r d; do
    echo "CreateDirectory \"\$INSTDIR\\$(win "${d#./}")\""
  done
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    dir=$(dirname "$f")
    [[ $dir == . ]] && out='$INSTDIR' || out="\$INSTDIR\\$(win "$dir")"
    echo "SetOutPath \"$out\""
    echo "File \"$stage/$f\""
  done
} >"$work/files.nsh"
{
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do echo "Delete \"\$INSTDIR\\$(win "${f#./}")\""; done
  (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r d; do
    echo "RMDir \"\$INSTDIR\\$(win "${d#./}")\""
  done
} >"$work/unfiles.nsh"

setup=$build/zeltrona-$version-setup-x64.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DLISTS="$work" \
  -DSIZE_KB="$(du -sk "$stage" | cut -f1)" -DICON="$build/dist/windows/zeltrona.ico" -DOUTFILE="$setup" \
  dist/windows/installer.nsi
echo "$setup"
