#!/usr/bin/env python3
"""Does a grab of the window (binary PPM) show the headless run's screen
(binary PGM of palette indices) in the game palette (GIMP .gpl)? Each game
pixel is sampled at its block in the window, whatever the scale. Rows from
HOST_ROW on are left out: the window's own text (the title's hint) is there.
   window_matches.py WINDOW.ppm SCREEN.pgm PALETTE.gpl [HOST_ROW]"""
import sys


def read_pnm(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return fields[0], int(fields[1]), int(fields[2]), data[at + 1:]


def main(window, screen, gpl, host_row=None):
    kind, w, h, rgb = read_pnm(window)
    skind, sw, sh, index = read_pnm(screen)
    if kind != b'P6' or skind != b'P5':
        sys.exit('want a P6 window grab and a P5 screen')
    palette = [tuple(int(v) for v in line.split()[:3]) for line in open(gpl)
               if line.split() and line.split()[0].isdigit()]
    wrong = []
    rows = sh if host_row is None else int(host_row)
    for y in range(rows):
        for x in range(sw):
            at = ((y * h + h // (2 * sh)) // sh * w + (x * w + w // (2 * sw)) // sw) * 3
            if tuple(rgb[at:at + 3]) != palette[index[y * sw + x]]:
                wrong.append((x, y))
    if wrong:
        print(f'{len(wrong)} of {sw * sh} pixels differ, first at {wrong[0]}')
        return 1
    print(f'the {w}x{h} window shows the {sw}x{sh} screen' + ('' if rows == sh else f' above row {rows}'))
    return 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
