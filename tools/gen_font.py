#!/usr/bin/env python3
"""Writes platform/font8x8.cpp: the 8x8 PC font for all 256 codes of code page 437.

The glyphs come from Debian's VGA 8x8 console fonts (package console-setup-linux),
found through each font's Unicode table. The build only needs the generated file.

    python3 tools/gen_font.py [--fonts DIR] [--out platform/font8x8.cpp]
"""
import argparse
import gzip
import os
import sys

# The graphic characters the PC shows for the control codes 0x01-0x1F.
CONTROL_GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
HOUSE = "⌂"  # 0x7F

# Fonts tried in order; the first holding a character supplies it.
FONT_ORDER = ["Uni2-VGA8", "Uni1-VGA8", "Lat15-VGA8", "Lat2-VGA8", "Lat38-VGA8", "Lat7-VGA8",
              "Greek-VGA8", "FullGreek-VGA8", "CyrSlav-VGA8", "FullCyrSlav-VGA8", "CyrKoi-VGA8",
              "Hebrew-VGA8", "Arabic-VGA8"]

# Look-alikes some fonts file a glyph under instead.
ALTERNATES = {
    "\u00df": "\u03b2",  # sharp s, beta
    "\u00b5": "\u03bc",  # micro, mu
    "\u03a9": "\u2126",  # omega, ohm
    "\u03b5": "\u2208",  # epsilon, element of
    "\u03c6": "\u03d5\u2205",  # phi, empty set
    "\u2229": "\u22c2",  # intersection
    "\u2219": "\u00b7",  # bullet operator, middle dot
    "\u25ba": "\u25b6",  # pointers, triangles
    "\u25c4": "\u25c0",
}

# Drawn here in the same style: no packaged 8x8 font holds the first five,
# and the packaged Greek block (0xE0-0xEF) is scrambled, each of its slots
# holding some other character's glyph (a box corner, a division sign...).
DRAWN = {
    0x9E: ["#####...", "##..##..", "##..##..", "#####.#.", "##...##.", "##..####", "##...##.", "##...###"],  # peseta
    0xA9: ["........", "........", "........", "######..", "##......", "##......", "........", "........"],  # reversed not
    0xE0: ["........", "........", ".###.##.", "##.###..", "##..#...", "##.###..", ".###.##.", "........"],  # alpha
    0xE2: ["#######.", "##...##.", "##......", "##......", "##......", "##......", "##......", "........"],  # Gamma
    0xE3: ["........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........"],  # pi
    0xE4: ["#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.", "........"],  # Sigma
    0xE5: ["........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....", "........"],  # sigma
    0xE7: ["........", ".###.##.", "##.###..", "...##...", "...##...", "...##...", "...##...", "........"],  # tau
    0xE8: ["######..", "..##....", ".####...", "##..##..", "##..##..", ".####...", "..##....", "######.."],  # Phi
    0xE9: ["..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...", "........"],  # Theta
    0xEA: ["..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.", "........"],  # Omega
    0xEB: ["..###...", ".##.....", "..##....", ".#####..", "##..##..", "##..##..", ".####...", "........"],  # delta
    0xEC: ["........", "........", ".######.", "##.##.##", "##.##.##", ".######.", "........", "........"],  # infinity
    0xED: ["........", "......##", ".######.", "##.##.##", "##.##.##", ".######.", "##......", "........"],  # phi
    0xEE: ["..####..", ".##.....", "##......", "######..", "##......", ".##.....", "..####..", "........"],  # epsilon
    0xEF: [".####...", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "........"],  # intersection
    0xF0: ["........", "######..", "........", "######..", "........", "######..", "........", "........"],  # identical to
}


def cp437_char(code):
    if code in (0x00, 0x20, 0xFF):
        return None  # blank cells
    if 0x01 <= code <= 0x1F:
        return CONTROL_GLYPHS[code - 1]
    if code == 0x7F:
        return HOUSE
    return bytes([code]).decode("cp437")


def read_psf(path):
    """Returns (glyph rows by glyph index, {character: glyph index}) of an 8x8 PSF font."""
    with gzip.open(path, "rb") if path.endswith(".gz") else open(path, "rb") as f:
        data = f.read()
    table = {}
    if data[:2] == b"\x36\x04":
        mode, size = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * size:4 + (i + 1) * size] for i in range(count)]
        pos = 4 + count * size
        if mode & 2:
            index = 0
            in_sequence = False
            while index < count and pos + 1 < len(data):
                value = data[pos] | (data[pos + 1] << 8)
                pos += 2
                if value == 0xFFFF:
                    index += 1
                    in_sequence = False
                elif value == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    table.setdefault(chr(value), index)
        height, width = size, 8
    elif data[:4] == b"\x72\xb5\x4a\x86":
        words = [int.from_bytes(data[4 + 4 * i:8 + 4 * i], "little") for i in range(7)]
        _version, header, flags, count, size, height, width = words
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        pos = header + count * size
        if flags & 1:
            for index in range(count):
                end = data.index(b"\xff", pos)
                entry = data[pos:end]
                pos = end + 1
                single = entry.split(b"\xfe")[0]
                for ch in single.decode("utf-8"):
                    table.setdefault(ch, index)
    else:
        raise ValueError(f"{path}: not a PSF font")
    if width != 8 or height != 8:
        raise ValueError(f"{path}: glyphs are {width}x{height}, not 8x8")
    return glyphs, table


def glyph_users(table):
    """Which code page 437 characters a font files under each glyph index.

    Some fonts stand one glyph in for several (double box lines drawn single,
    triangles drawn as arrows); such a glyph is the right one for none of them.
    """
    users = {}
    for code in range(256):
        ch = cp437_char(code)
        if ch and ch in table:
            users.setdefault(table[ch], set()).add(ch)
    return users


def build(font_dir):
    fonts = []
    for name in FONT_ORDER:
        path = os.path.join(font_dir, name + ".psf.gz")
        if os.path.exists(path):
            glyphs, table = read_psf(path)
            fonts.append((name, glyphs, table, glyph_users(table)))
    if not fonts:
        sys.exit(f"no VGA 8x8 console font in {font_dir} (install console-setup-linux)")
    rows = []
    sources = {}
    for code in range(256):
        ch = cp437_char(code)
        if ch is None:
            rows.append(bytes(8))
            continue
        found = None
        if code in DRAWN:
            found = ("drawn", bytes(int(row.replace("#", "1").replace(".", "0"), 2) for row in DRAWN[code]))
        for candidate in "" if found else ch + ALTERNATES.get(ch, ""):
            for name, glyphs, table, users in fonts:
                if candidate in table and users.get(table[candidate], set()) <= {ch}:
                    found = (name, bytes(glyphs[table[candidate]][:8]))
                    break
            if found:
                break
        if not found:
            sys.exit(f"no glyph for 0x{code:02X} {ch}")
        sources.setdefault(found[0], []).append(code)
        rows.append(found[1])
    # A glyph serving two codes means a font filed the wrong one somewhere.
    owner = {}
    for code, glyph in enumerate(rows):
        if any(glyph):
            if glyph in owner:
                sys.exit(f"0x{owner[glyph]:02X} and 0x{code:02X} came out alike")
            owner[glyph] = code
    return rows, sources


def write(rows, out):
    lines = [
        "// generated by tools/gen_font.py from the Debian VGA 8x8 console fonts; do not edit.",
        "// Code page 437, one byte per row from the top, bit 7 the leftmost pixel.",
        '#include "platform/machine.h"',
        "",
        "const std::uint8_t kFont8x8[256][8] = {",
    ]
    for code, glyph in enumerate(rows):
        body = ", ".join(f"0x{b:02X}" for b in glyph)
        ch = cp437_char(code)
        label = f" {ch}" if ch and ch.isprintable() and ch != "\\" else ""
        lines.append(f"    {{{body}}},  // 0x{code:02X}{label}")
    lines.append("};")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/consolefonts")
    parser.add_argument("--out", default=os.path.join(here, "..", "platform", "font8x8.cpp"))
    args = parser.parse_args()
    rows, sources = build(args.fonts)
    write(rows, args.out)
    for name, codes in sources.items():
        print(f"{name}: " + " ".join(f"{c:02X}" for c in codes))


if __name__ == "__main__":
    main()
