/*
 * Finds the box around the sprite's non-zero pixels, then fills the icon by looking up each drawn
 * pixel in that box, padded to a square.
 */
#include "assets/icon.h"

#include <algorithm>

std::vector<std::uint8_t> icon_from_sprite(const std::vector<std::uint8_t>& pixels, int width, int height, int size) {
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
    // The box starts inside out, so right is still -1 after the scan when no pixel was drawn.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0 || size < 1) return {};
    const int w = right - left + 1, h = bottom - top + 1, side = std::max(w, h);
    // The square's source pixel (sx, sy) in side x side, 0 outside the sprite.
    const int padX = (side - w) / 2, padY = (side - h) / 2;
    const auto source = [&](int sx, int sy) -> std::uint8_t {
        const int x = sx - padX, y = sy - padY;
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return at(left + x, top + y);
    };
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size, 0);
    // A side of 21 in size 48 gives factor 2, 42 drawn and a margin of 3; in size 32 the factor is
    // 1, so all 32 are drawn and some source pixels repeat.
    const int factor = size / side;
    const int drawn = factor >= 2 ? factor * side : size;
    const int margin = (size - drawn) / 2;
    for (int y = 0; y < drawn; ++y)
        for (int x = 0; x < drawn; ++x)
            icon[static_cast<std::size_t>(margin + y) * size + margin + x] = source(x * side / drawn, y * side / drawn);
    return icon;
}
