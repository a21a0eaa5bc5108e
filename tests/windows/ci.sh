#!/usr/bin/env bash
# The Windows slice of CI: builds the Windows programs, the tests and the
# packages (tools/windows.sh), then, under wine:
#   - the programs are what Windows expects: console and desktop, no
#     compiler DLLs, icon, version and manifest inside;
#   - the test suite (ctest: each test passes or is skipped with its reason);
#   - every key script in tests/replays headless: trace, tones and screens
#     byte-identical to the Linux build's;
#   - a data folder and outputs under names outside ASCII;
#   - the window program started by zeltrona.exe, its status and output
#     passed on, and under Xvfb showing the headless run's title;
#   - the zip run from a folder of its own, and the installer installing
#     and removing itself silently, leaving nothing behind.
# Each step prints its time. Set ZD_WINDOWS_DIR for another build folder
# (SDL2 stays built in its deps/ between runs), ZD_JOBS for the jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
out=${ZD_WINDOWS_DIR:-build-windows}
[[ $out == /* ]] || out=$top/$out
jobs=${ZD_JOBS:-$(nproc)}
export ZD_WINDOWS_DIR=$out ZD_JOBS=$jobs

declare -a times=()
started=$SECONDS
step_start=$SECONDS
step_name=""
step() {
  [[ -z $step_name ]] || times+=("$(printf '%5ds  %s' $((SECONDS - step_start)) "$step_name")")
  step_name=$1
  step_start=$SECONDS
  [[ -z $1 ]] || echo "=== $1"
}
fail() { echo "windows: FAILED: $*" >&2; exit 1; }

step "build: SDL2 (once), native zdtool, the programs, the tests, the packages"
ZD_WINDOWS_TESTS=ON bash tools/windows.sh package
bash tools/install_missing.sh xvfb xauth x11-utils x11-apps netpbm python3

export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine() { "$top/tools/windows/wine.sh" "$WINEPREFIX" "$@"; }
# Wine's drive Z: is the root: Z:\ and the path with backslashes.
[[ $(readlink "$WINEPREFIX/dosdevices/z:") == / ]] || fail "wine's drive Z: is not the root"
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
native=$out/native/app/zeltrona
bin=$out/bin
game=$out/game
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
work=$out/ci
rm -rf "$work"
mkdir -p "$work"

step "the programs as Windows sees them"
for exe in zeltrona zeltrona-window; do
  info=$(x86_64-w64-mingw32-objdump -p "$bin/$exe.exe")
  dlls=$(grep 'DLL Name' <<<"$info" | awk '{print $3}' | tr '\n' ' ')
  echo "$exe.exe: $(grep -o 'Windows [CG]UI' <<<"$info"), imports $dlls"
  grep -qiE 'lib(gcc|stdc|winpthread)' <<<"$dlls" && fail "$exe.exe needs a compiler DLL"
  # Icon, icon group, version and manifest: resource types 3, 14, 16, 24.
  for type in 000003 00000e 000010 000018; do
    grep -q "Entry: ID: 0x$type" <<<"$info" || fail "$exe.exe has no resource of type 0x$type"
  done
  want=CUI
  [[ $exe == zeltrona-window ]] && want=GUI
  grep -q "Subsystem.*Windows $want" <<<"$info" || fail "$exe.exe is not a Windows $want program"
done
grep -qi 'SDL2' <<<"$(x86_64-w64-mingw32-objdump -p "$bin/zeltrona.exe" | grep 'DLL Name')" && fail "zeltrona.exe loads SDL"

step "the test suite under wine"
# A second try for a test that failed: wine's own loader now and then trips
# on an assertion as a process ends ("Inconsistency detected by ld.so"),
# after the test passed.
ctest --test-dir "$out" --output-on-failure --no-tests=error -j "$jobs" --timeout 300 --repeat until-pass:2

step "every recorded game: the same trace, tones and screens as on Linux"
# A run's outputs, named alike on both systems: trace, tones, screens. The
# Windows program is given Windows paths (Z:\...), as a player would.
play() {  # linux|windows DATA KEYS FRAMES OUTDIR
  local system=$1 data=$2 keys=$3 frames=$4 dir=$5 cmd=("$native")
  local at
  at=$(printf '%s\n' 0 1 $((frames / 2)) "$frames" | sort -nu | paste -sd,)
  mkdir -p "$dir/screens"
  local paths=("$data" "$keys" "$dir/trace.jsonl" "$dir/tones.txt" "$dir/screens")
  if [[ $system == windows ]]; then
    cmd=(wine "$bin/zeltrona.exe")
    local i
    for i in "${!paths[@]}"; do paths[i]=$(winpath "${paths[i]}"); done
  fi
  "${cmd[@]}" --headless --data "${paths[0]}" --keys "${paths[1]}" --frames "$frames" --trace "${paths[2]}" \
    --tones "${paths[3]}" --screens "${paths[4]}" --screen-at "$at" </dev/null >"$dir/stdout" 2>"$dir/stderr" ||
    echo $? >"$dir/status"
}
same() {  # LINUX_DIR WINDOWS_DIR WHAT
  diff -r "$1" "$2" >/dev/null || { diff -r "$1" "$2" | head -5; fail "$3 differs from the Linux build's"; }
}
# A script in a subfolder plays on the built folder of that name
# (campaign/3/win.keys on campaign/3), as the replay test has it.
for keys in $(cd tests/replays && find . -name '*.keys' | LC_ALL=C sort) ../../data/win.keys; do
  keys=${keys#./}
  folder=$(dirname "$keys")
  data=$game
  [[ $folder == . || $keys == ../* ]] || data=$out/$folder
  name=${keys%.keys}
  name=${name//\//-}
  [[ $keys == ../* ]] && name=data-win
  keys=tests/replays/$keys
  frames=$(sed -n 's/^# end: frame \([0-9]*\),.*/\1/p' "$keys")
  [[ -n $frames ]] || frames=3000
  play linux "$data" "$keys" "$frames" "$work/replays/linux/$name"
  play windows "$data" "$keys" "$frames" "$work/replays/windows/$name"
  same "$work/replays/linux/$name" "$work/replays/windows/$name" "$name"
  echo "$name: $frames frames, $(ls "$work/replays/windows/$name/screens" | wc -l) screens, the same"
done

step "a data folder and outputs under names outside ASCII"
odd="$work/Spiel für dich ✓ 遊戯"
mkdir -p "$odd/dätä"
cp "$game"/* "$odd/dätä/"
cp data/win.keys "$odd/tästen ü.keys"
play linux "$odd/dätä" "$odd/tästen ü.keys" 300 "$work/odd/linux"
play windows "$odd/dätä" "$odd/tästen ü.keys" 300 "$odd/ausgabe ö"
same "$work/odd/linux" "$odd/ausgabe ö" "the run under non-ASCII names"
echo "the run under \"$odd\" is the same"

step "the window program: started by zeltrona.exe, its status and output passed on, the title under Xvfb"
# Started by the console program, whose status and output are the window
# program's: here, with no display to be had.
status=0
SDL_VIDEODRIVER=none wine "$bin/zeltrona.exe" --data "$(winpath "$game")" --mute </dev/null >"$work/nodisplay" 2>&1 ||
  status=$?
tr -d '\r' <"$work/nodisplay" | grep -qx "No display for the window" && [[ $status == 1 ]] ||
  { cat "$work/nodisplay"; fail "the window program's status ($status) or output did not come through"; }
: >"$work/no.keys"
play linux "$game" "$work/no.keys" 0 "$work/title"
cat >"$work/window.sh" <<'WINDOW'
set -euo pipefail
wine=$1 exe=$2 game=$3 grab=$4
wineserver -k 2>/dev/null || true  # a running one would keep its own display, or none
"$wine" "$WINEPREFIX" "$exe" --data "$game" --mute --square-pixels --scale 2 </dev/null >"$grab.out" 2>&1 &
for _ in $(seq 100); do
  id=$(xwininfo -name "zeltrona drubis -part xiro-" 2>/dev/null | awk '/Window id/{print $4}') && [[ -n $id ]] && break
  sleep 0.2
done
[[ -n ${id:-} ]] || { cat "$grab.out"; echo "no window"; exit 1; }
sleep 1  # the first frame drawn
xwd -id "$id" -silent | xwdtopnm >"$grab" 2>/dev/null
wineserver -k
WINDOW
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  bash "$work/window.sh" "$top/tools/windows/wine.sh" "$bin/zeltrona.exe" "$(winpath "$game")" "$work/window.ppm"
# The title's last text row holds the window's hint of the help and menu keys.
python3 tests/windows/window_matches.py "$work/window.ppm" "$work/title/screens/000000.pgm" "$out/artist/palette.gpl" 192 ||
  fail "the window does not show the title"

step "the zip runs from a folder of its own"
rm -rf "$work/zip folder"
unzip -q "$out/zeltrona-$version-windows-x64.zip" -d "$work/zip folder"
portable="$work/zip folder/zeltrona-$version-windows-x64"
# A console program's text ends its lines with CR LF.
[[ $(cd "$work" && wine "$portable/zeltrona.exe" --version | tr -d '\r') == "zeltrona $version" ]] ||
  fail "the zip's program does not start"
# No --data: the program finds the data beside itself.
(cd "$work" && wine "$portable/zeltrona.exe" --headless --keys "$(winpath "$top/data/win.keys")" --frames 2050 \
  --trace "$(winpath "$work/zip.jsonl")" </dev/null >/dev/null) || fail "the zip's program cannot play"
cmp -s "$work/zip.jsonl" "$work/replays/linux/data-win/trace.jsonl" || fail "the zip's program plays another game"

step "the installer installs and removes itself silently"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zeltrona'
snapshot() {  # every file and registry key of the prefix, but temporaries and logs
  (cd "$WINEPREFIX" && find drive_c | grep -viE '/(temp|windows/logs|windows/inf)(/|$)' | LC_ALL=C sort)
  for hive in 'HKLM\Software' 'HKCU\Software'; do
    wine reg export "$hive" "$(winpath "$work/hive.reg")" /y >/dev/null
    iconv -f UTF-16LE -t UTF-8 "$work/hive.reg" | tr -d '\r' | grep '^\[' | LC_ALL=C sort
  done
}
snapshot >"$work/before"
wine "$out/zeltrona-$version-setup-x64.exe" /S
installed="$WINEPREFIX/drive_c/Program Files/zeltrona"
for f in zeltrona.exe zeltrona-window.exe SDL2.dll README.txt LICENSE.txt data/1.pln uninstall.exe; do
  [[ -f $installed/$f ]] || fail "the installer put no $f in place"
done
[[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/zeltrona drubis -part xiro-.lnk" ]] ||
  fail "no Start-menu entry"
wine reg query "$key" /v QuietUninstallString >/dev/null || fail "no uninstall entry"
(cd "$work" && wine 'C:\Program Files\zeltrona\zeltrona.exe' --headless --keys "$(winpath "$top/data/win.keys")" \
  --frames 2050 --trace "$(winpath "$work/installed.jsonl")" </dev/null >/dev/null) || fail "the installed program cannot play"
cmp -s "$work/installed.jsonl" "$work/replays/linux/data-win/trace.jsonl" || fail "the installed program plays another game"
wine 'C:\Program Files\zeltrona\uninstall.exe' /S
# It goes on from a copy of itself, and ends with the uninstall entry.
for _ in $(seq 300); do wine reg query "$key" >/dev/null 2>&1 || break; sleep 0.1; done
for _ in $(seq 50); do pgrep -f 'Au_\.exe' >/dev/null || break; sleep 0.1; done
snapshot >"$work/after"
diff "$work/before" "$work/after" || fail "the uninstaller left the lines marked > behind"
echo "installed, played, removed: the prefix is as before"

step ""
echo "windows slice: every step passed in $((SECONDS - started)) s"
printf '%s\n' "${times[@]}"
