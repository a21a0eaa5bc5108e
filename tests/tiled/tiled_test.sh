#!/usr/bin/env bash
# The level in the real Tiled, through the extension `zdtool tiled install`
# puts into a scratch home: the shipped level out and back byte for byte,
# through .tmx and .tmj and back, a map painted here played by the game,
# and the levels Tiled must not save.
#   tiled_test.sh ZDTOOL ZELTRONA GAME_DIR DATA_SRC HERE WORK
# Exit 77 (skipped) when Tiled is missing and cannot be installed.
set -euo pipefail
zdtool=$1 zeltrona=$2 game=$3 data=$4 here=$5 work=$6
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! command -v tiled >/dev/null; then
  bash "$here/../../tools/install_missing.sh" tiled >/dev/null 2>&1 || true
  command -v tiled >/dev/null ||
    { echo "SKIP: Tiled is not installed and could not be (bash tools/deps.sh installs it)"; exit 77; }
fi

rm -rf "$work"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME XDG_CACHE_HOME
"$zdtool" tiled install >/dev/null
[[ -s $HOME/.config/tiled/extensions/zeltrona.js ]] || fail "zdtool tiled install wrote no extension"
# On a busy machine Tiled now and then starts before its extensions are read:
# a run that must work is given two more tries.
listed() { tiled --export-formats 2>/dev/null | grep -qx ' zeltrona'; }
listed || listed || listed || fail "Tiled does not list the game's format"
tiled_ok() { tiled "$@" || tiled "$@" || tiled "$@"; }

# The shipped level, and one holding codes without pictures (a tile written
# as -1, unknown tile and object codes), out through the game's format and
# back, and through Tiled's own formats and back, byte for byte.
mkdir -p "$work/odd"
cp "$game"/* "$work/odd/"
sed -i '1s/.*/-1,12,0,0,0,0,0,0,1\r/' "$work/odd/1.pln"
sed -i '1s/.*/11,-5,0,0,0,0,32767,-32768,5\r/' "$work/odd/1.obj"
for level in "$game" "$work/odd"; do
  for format in zeltrona tmx json; do
    dir=$work/trip/$(basename "$level")-$format
    mkdir -p "$dir"
    file=$dir/level.$format
    [[ $format == zeltrona ]] && file=$dir/1.pln
    tiled_ok --export-map "$format" "$level/1.pln" "$file" 2>"$dir/log" || { cat "$dir/log"; fail "to $format"; }
    [[ $format == zeltrona ]] || tiled_ok --export-map zeltrona "$file" "$dir/1.pln" 2>>"$dir/log" ||
      { cat "$dir/log"; fail "from $format"; }
    cmp "$level/1.pln" "$dir/1.pln" && cmp "$level/1.obj" "$dir/1.obj" ||
      fail "$level through $format: the level came back different"
  done
done

# A map written here, cell by cell ("tiles|objects COL ROW CODE" on standard
# input), as a maker's script might: the shipped pictures as two tilesets
# that number their pictures from 1, as the game does.
paint() {  # FILE WIDTH
  awk -v w="$2" -v h=9 -v data="$data" '
    { cell[$1, $2, $3] = $4 }
    function tileset(name, first, count, folder,   i) {
      printf " <tileset firstgid=\"%d\" name=\"%s\" tilewidth=\"21\" tileheight=\"21\" tilecount=\"%d\" columns=\"0\">\n", first, name, count
      for (i = 0; i < count; ++i)
        printf "  <tile id=\"%d\"><image width=\"21\" height=\"21\" source=\"%s/%s/%d.png\"/></tile>\n", i, data, folder, i + 1
      print " </tileset>"
    }
    function layer(id, name, first,   x, y, v) {
      printf " <layer id=\"%d\" name=\"%s\" width=\"%d\" height=\"%d\">\n  <data encoding=\"csv\">\n", id, name, w, h
      for (y = 0; y < h; ++y) {
        for (x = 0; x < w; ++x) {
          v = cell[name, x, y]
          printf "%d%s", v ? v + first - 1 : 0, (x < w - 1 || y < h - 1) ? "," : ""
        }
        print ""
      }
      print "  </data>\n </layer>"
    }
    END {
      printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      printf "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"%d\" height=\"%d\" tilewidth=\"21\" tileheight=\"21\" infinite=\"0\" nextlayerid=\"3\" nextobjectid=\"1\">\n", w, h
      tileset("tiles", 1, 9, "tiles")
      tileset("objects", 10, 10, "sprites")
      layer(1, "tiles", 1)
      layer(2, "objects", 10)
      print "</map>"
    }' >"$1"
}

# The same cells as a text map for map2level, the way that bypasses Tiled.
text_map() {  # FILE
  awk '
    { cell[$1, $2, $3] = $4 }
    function rows(name,   x, y, v, line) {
      print name
      for (y = 0; y < 9; ++y) {
        line = y "|"
        for (x = 0; x < 201; ++x) { v = cell[name, x, y]; line = line (v == 10 ? "A" : v ? v : ".") }
        print line "|"
      }
    }
    END {
      print "tile . 0"; print "object . 0"; print "object A 10"
      for (c = 1; c <= 9; ++c) { print "tile " c " " c; print "object " c " " c }
      rows("tiles"); rows("objects")
    }' >"$1"
}

# Ground of plain walls on row 6 over earth, the player on row 5, a prize
# four steps to the right, a walker further on and a lift above the floor.
ground() {
  for ((c = 0; c < 201; ++c)); do echo "objects $c 6 5"; echo "tiles $c 7 1"; echo "tiles $c 8 1"; done
  echo "objects 3 5 2"
  echo "tiles 10 2 2"
}
painted() { ground; echo "objects 7 5 7"; echo "objects 30 5 10"; echo "objects 20 3 3"; }
painted | paint "$work/painted.tmx" 201
mkdir -p "$work/painted"
cp "$game"/*.GRD "$game"/*.spr "$game"/1.sng "$work/painted/"
tiled_ok --export-map zeltrona "$work/painted.tmx" "$work/painted/1.pln" 2>"$work/painted.log" ||
  { cat "$work/painted.log"; fail "the painted map was not saved"; }
grep -qF "The level in $work/painted is fine: the player starts at column 3 row 5, with 1 lift, 1 walker and 1 prize." \
  "$work/painted.log" || { cat "$work/painted.log"; fail "Tiled did not pass on the level check's verdict"; }
painted | text_map "$work/painted.map"
mkdir -p "$work/mapped"
"$zdtool" map2level "$work/painted.map" "$work/mapped"
cmp "$work/mapped/1.pln" "$work/painted/1.pln" && cmp "$work/mapped/1.obj" "$work/painted/1.obj" ||
  fail "Tiled wrote other files than map2level makes from the same cells"
"$zeltrona" --data "$work/painted" --headless --keys "$here/painted.keys" --frames 400 --trace "$work/painted.jsonl"
cmp "$here/painted.trace.jsonl" "$work/painted.jsonl" || fail "the painted level played differently"

# Maps Tiled must not save, or saves with the check's warning:
# name | width | extra cells | exit status of the export | words on standard error | files written
cases=(
  "eleven lifts|201|$(printf 'objects %d 3 3;' $(seq 40 50))|1|There are 11 lifts: the game has room for ten and refuses the level (\"Subscript out of range\") at the eleventh (column 50 row 3).|no"
  "twelve walkers|201|$(printf 'objects %d 5 9;' $(seq 40 51))|1|There are 12 walkers: the game has room for ten and refuses the level|no"
  "narrower map|200||1|The game's level is 201 columns by 9 rows; this map is 200 by 9.|no"
  "sprite on the tiles layer|201|tiles 12 4 11;|1|Column 12 row 4 of the tiles layer holds a picture of the objects tileset|no"
  "no prize|201||0|There is no prize (object code 7): the game can never be won.|yes"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name width cells status words written <<<"$case"
  dir=$work/case/${name// /-}
  mkdir -p "$dir"
  cp "$game"/*.GRD "$game"/*.spr "$game"/1.sng "$dir/"
  { ground; tr ';' '\n' <<<"$cells" | sed '/^ *$/d'; } | paint "$dir.tmx" "$width"
  got=0
  tiled --export-map zeltrona "$dir.tmx" "$dir/1.pln" 2>"$dir.log" || got=$?
  [[ $got == "$status" ]] || { cat "$dir.log"; fail "$name: export ended with $got, not $status"; }
  grep -qF -- "$words" "$dir.log" || { cat "$dir.log"; fail "$name: Tiled did not say: $words"; }
  if [[ $written == yes ]]; then
    [[ -s $dir/1.pln && -s $dir/1.obj ]] || fail "$name: the level was not written"
  else
    [[ ! -e $dir/1.pln && ! -e $dir/1.obj ]] || fail "$name: a refused level wrote files"
  fi
done

# A level the game cannot read does not open, in the game's words.
mkdir -p "$work/short"
cp "$game/1.pln" "$work/short/"
head -c 100 "$game/1.obj" >"$work/short/1.obj"
tiled --export-map tmx "$work/short/1.pln" "$work/short.tmx" 2>"$work/short.log" && fail "a short 1.obj opened"
grep -qF "Error: Input past end of file ($work/short/1.obj after 48 numbers)" "$work/short.log" || { cat "$work/short.log"; fail "no reader's message"; }
echo "Tiled opens, paints and saves the game's level"
