#!/usr/bin/env bash
# Makes the software-centre screenshots dist/screenshots/{title,play}.png
# from the headless run's screens: the title, and a jump of the winning
# replay. The web page publishes them where the metadata points.
#   bash tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zeltrona zdtool zd_game_data >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/app/zeltrona" --data "$build/game" --headless --keys "$PWD/data/win.keys" --frames 900 \
  --screens "$tmp" --screen-at 0,900
mkdir -p dist/screenshots
"$build/tools/zdtool/zdtool" screenshot "$tmp/000000.pgm" dist/screenshots/title.png
"$build/tools/zdtool/zdtool" screenshot "$tmp/000900.pgm" dist/screenshots/play.png
echo "dist/screenshots/title.png dist/screenshots/play.png"
