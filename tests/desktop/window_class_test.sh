#!/usr/bin/env bash
# The window, as the X server sees it, is the desktop entry's: its class is
# the entry's StartupWMClass, and its icon is the entry's icon, pixel for
# pixel (the 64x64 one, made by zdtool icon from the same sprite).
#   window_class_test.sh ZELTRONA GAME_DIR DIST_DIR WORK_DIR
set -euo pipefail
game=$1
data=$2
dist=$3
work=$4
source "$(dirname "$0")/../support/xvfb.sh"
need_tools Xvfb xprop xdotool python3
entry=$(ls "$dist"/*.desktop | head -1)
wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
png="$dist/icons/64x64/apps/$icon.png"
[[ -n $wmclass && -f $png ]] || { echo "FAIL: $entry names no class, or $png is missing"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
game_pid=
xvfb=
trap 'kill $game_pid $xvfb 2>/dev/null || true' EXIT
start_xvfb "$work"
HOME="$work/home" XDG_STATE_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
  "$game" --data "$data" --mute </dev/null >"$work/out" 2>"$work/err" &
game_pid=$!
find_window || { cat "$work/err"; echo "FAIL: no window"; exit 1; }
for _ in $(seq 50); do  # the icon comes with the title
  xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q Icon && break
  sleep 0.1
done

class=$(xprop -id "$window" WM_CLASS)
[[ $class == "WM_CLASS(STRING) = \"$wmclass\", \"$wmclass\"" ]] || { echo "FAIL: $class, not $wmclass"; exit 1; }
echo "class: $wmclass"

xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon.txt"
python3 - "$work/icon.txt" "$png" <<'EOF'
import struct, sys, zlib
numbers = [int(n) for n in open(sys.argv[1]).read().split("=", 1)[1].replace(",", " ").split()]
w, h, argb = numbers[0], numbers[1], numbers[2:]

def png_pixels(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, palette, alpha = 8, b"", [], {}
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 3, "an 8-bit indexed icon"
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, n, 3)]
        elif kind == b"tRNS":
            alpha = {i: a for i, a in enumerate(body)}
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, rows, prev = zlib.decompress(idat), [], bytes(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        f, row = line[0], bytearray(line[1:])
        for x in range(width):
            a = row[x - 1] if x else 0
            b, c = prev[x], prev[x - 1] if x else 0
            if f == 1: row[x] = (row[x] + a) & 255
            elif f == 2: row[x] = (row[x] + b) & 255
            elif f == 3: row[x] = (row[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        prev = bytes(row)
    out = []
    for row in rows:
        for i in row:
            r, g, b = palette[i]
            out.append(0 if alpha.get(i, 255) == 0 else alpha.get(i, 255) << 24 | r << 16 | g << 8 | b)
    return width, height, out

pw, ph, want = png_pixels(sys.argv[2])
if (w, h) != (pw, ph):
    sys.exit(f"FAIL: the window's icon is {w}x{h}, the entry's {pw}x{ph}")
differ = [i for i in range(w * h) if (argb[i] >> 24 == 0) != (want[i] >> 24 == 0) or (argb[i] >> 24 and argb[i] != want[i])]
if differ:
    i = differ[0]
    sys.exit(f"FAIL: {len(differ)} pixels differ, the first at {i % w},{i // w}: {argb[i]:08x} against {want[i]:08x}")
print(f"icon: {w}x{h}, as the entry's")
EOF
