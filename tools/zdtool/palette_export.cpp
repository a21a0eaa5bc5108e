/*
 * Exports the 256 colours of the game palette as a swatch picture and as a GIMP palette text. Both
 * divide the indices alike: 0 to 4 are fixed entries, 5 to 247 are 27 ramps of nine shades, and
 * 248 to 255 are black. A change to that division must be made in both functions.
 */
#include "tools/zdtool/palette_export.h"

#include <cstdio>
#include <vector>

#include "run/level_files.h"
#include "tools/zdtool/png_io.h"

namespace zd {

void write_palette(const std::string& pngPath, const std::string& gplPath) {
    const std::vector<Rgb> colours = game_palette();
    // Nine columns: one ramp per row, darkest at the left, after a row of the
    // five fixed entries; the unchanged blacks 248..255 close it.
    IndexedImage swatch;
    constexpr int kSide = 16;
    swatch.width = 9 * kSide;
    // 29 rows: one for the fixed entries, 27 ramps and one for the closing blacks, giving a
    // picture of 144 by 464.
    swatch.height = 29 * kSide;
    swatch.palette = colours;
    swatch.pixels.assign(static_cast<std::size_t>(swatch.width) * swatch.height, 0);
    for (int i = 0; i < 256; ++i) {
        // Index 126 is 121 past the first ramp entry, so it lands in row 1 + 13 = 14, column 4.
        const int row = i < 5 ? 0 : i < 248 ? 1 + (i - 5) / 9 : 28;
        const int col = i < 5 ? i : i < 248 ? (i - 5) % 9 : i - 248;
        // Each swatch is 15 pixels square; the last column and row of its cell are left for the
        // gap.
        for (int y = 0; y < kSide - 1; ++y)
            for (int x = 0; x < kSide - 1; ++x)
                swatch.at(col * kSide + x, row * kSide + y) = static_cast<std::uint8_t>(i);
    }
    // The gaps between swatches are a middle grey so that the blacks stand apart.
    for (int y = 0; y < swatch.height; ++y)
        for (int x = 0; x < swatch.width; ++x)
            if (x % kSide == kSide - 1 || y % kSide == kSide - 1) swatch.at(x, y) = 126;
    write_png(pngPath, swatch);

    write_file(gplPath, gpl_text());
}

std::string gpl_text() {
    const std::vector<Rgb> colours = game_palette();
    const std::vector<Rgb> six = game_palette_6bit();
    std::string gpl = "GIMP Palette\nName: zeltrona drubis\nColumns: 9\n#\n";
    for (int i = 0; i < 256; ++i) {
        std::string role;
        if (i == 0) role = "black of the cleared screen";
        else if (i == 1) role = "white of the stars; a star erases it, so pictures use 247";
        else if (i == 2) role = "black of empty cells; stars are drawn on it";
        else if (i == 3) role = "pulsing cyan (shown at its start)";
        else if (i == 4) role = "black text colour";
        else if (i <= 247) {
            // The ramp number is read in base 3 with red as the lowest digit. Index 50 gives ramp
            // 5, shade 1: red 2, green 1, blue 0.
            const int r = (i - 5) / 9, d = (i - 5) % 9 + 1;
            role = "ramp " + std::to_string(r) + " (red " + std::to_string(r % 3) + ", green " +
                   std::to_string(r / 3 % 3) + ", blue " + std::to_string(r / 9) + ") shade " + std::to_string(d);
        } else role = "black";
        char line[160];
        // GIMP reads the three numbers before the tab as the colour and the rest as its name, so
        // the index, role and 6-bit levels travel in the name.
        std::snprintf(line, sizeof line, "%3d %3d %3d\t%d %s (%d %d %d of 63)\n", colours[i][0], colours[i][1],
                      colours[i][2], i, role.c_str(), six[i][0], six[i][1], six[i][2]);
        gpl += line;
    }
    return gpl;
}

}  // namespace zd
