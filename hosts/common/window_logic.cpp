/*
 * Places the game's picture within an output and writes text straight into the machine's screen.
 * Placement is plain arithmetic on the arguments, while drawing changes `machine` and raises its
 * version counters. The fatal report picks its colour from the live palette, then draws two texts
 * in turn, the row returned by the first placing the second.
 */
#include "hosts/common/window_logic.h"

#include <algorithm>
#include <cstring>
#include <string>

PictureRect fit_picture(int outputW, int outputH, bool squarePixels) {
    const int shapeW = squarePixels ? 8 : 4;
    const int shapeH = squarePixels ? 5 : 3;
    int w = outputW;
    int h = static_cast<int>(static_cast<long long>(w) * shapeH / shapeW);
    // Full width is tried first: 1920x1080 at 4:3 would need a height of 1440, so height becomes
    // 1080 and width 1440, leaving 240 on each side.
    if (h > outputH) {
        h = outputH;
        w = static_cast<int>(static_cast<long long>(h) * shapeW / shapeH);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return PictureRect{(outputW - w) / 2, (outputH - h) / 2, w, h};
}

PictureRect sharp_size(const PictureRect& picture) {
    // Each axis rounds up by itself, so the factors can differ: a 1440x1080 picture gives 5 and 6,
    // hence 1600x1200.
    const int fx = std::max(1, (picture.w + kScreenW - 1) / kScreenW);
    const int fy = std::max(1, (picture.h + kScreenH - 1) / kScreenH);
    return PictureRect{0, 0, kScreenW * fx, kScreenH * fy};
}

int visible_colour(const std::uint8_t (&palette)[256][3]) {
    auto distance = [&](int i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(palette[i][c] - palette[0][c]);
        return d;
    };
    if (distance(15) >= 48) return 15;
    int best = -1, bestDistance = 0;
    for (int i = 1; i < 256; ++i)
        if (distance(i) > bestDistance) {
            best = i;
            bestDistance = distance(i);
        }
    return best;
}

int draw_text_lines(const char* text, int row, std::uint8_t colour) {
    constexpr int kColumns = kScreenW / 8;
    constexpr int kRows = kScreenH / 8;
    const std::size_t length = std::strlen(text);
    std::size_t at = 0;
    // The body runs at least once, so an empty text still blanks a row and advances.
    do {
        // The returned row may be one past the bottom; scrolling waits until another line needs
        // the room.
        if (row > kRows) {  // scroll up one text line, as a full screen does
            std::memmove(machine.screen[0], machine.screen[8], sizeof machine.screen - 8 * kScreenW);
            std::memset(machine.screen[kScreenH - 8], 0, 8 * kScreenW);
            row = kRows;
        }
        const int y0 = (row - 1) * 8;
        for (int column = 0; column < kColumns; ++column) {
            const auto ch = at + column < length ? static_cast<std::uint8_t>(text[at + column]) : ' ';
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    machine.screen[y0 + y][column * 8 + x] = (kFont8x8[ch][y] & (0x80 >> x)) ? colour : 0;
        }
        at += kColumns;
        ++row;
    } while (at < length);
    ++machine.screenVersion;
    return row;
}

void draw_fatal_report(const FatalError& error) {
    int colour = visible_colour(machine.palette);
    if (colour < 0) {
        colour = 15;
        for (int c = 0; c < 3; ++c) machine.palette[15][c] = 63;
        ++machine.paletteVersion;
    }
    std::string line = error.message;
    if (!error.detail.empty()) line += " (" + error.detail + ")";
    const int row = draw_text_lines(line.c_str(), 2, static_cast<std::uint8_t>(colour));
    draw_text_lines(kHitAnyKey, row, static_cast<std::uint8_t>(colour));
}
