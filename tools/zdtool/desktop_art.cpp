#include "tools/zdtool/desktop_art.h"

#include <algorithm>
#include <stdexcept>

#include "run/session.h"
#include "tools/zdtool/pictures.h"

namespace zd {

IndexedImage make_icon(const IndexedImage& sprite, int size) {
    if (size < 1 || size > 4096) throw std::invalid_argument("the icon size is 1 to 4096");
    const auto clear = [&](std::uint8_t i) { return i == 0 || i == sprite.transparentIndex; };
    int left = sprite.width, top = sprite.height, right = -1, bottom = -1;
    for (int y = 0; y < sprite.height; ++y)
        for (int x = 0; x < sprite.width; ++x)
            if (!clear(sprite.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) throw std::runtime_error("the sprite draws nothing");
    const int w = right - left + 1, h = bottom - top + 1, side = std::max(w, h);
    // The square's source pixel (sx, sy) in side x side, or -1 outside the sprite.
    const int padX = (side - w) / 2, padY = (side - h) / 2;
    const auto source = [&](int sx, int sy) -> int {
        const int x = sx - padX, y = sy - padY;
        if (x < 0 || y < 0 || x >= w || y >= h) return -1;
        const std::uint8_t i = sprite.at(left + x, top + y);
        return clear(i) ? -1 : i;
    };

    IndexedImage icon;
    icon.width = icon.height = size;
    icon.palette = sprite.palette.empty() ? game_palette() : sprite.palette;
    icon.palette.resize(256);
    icon.transparentIndex = 0;
    icon.pixels.assign(static_cast<std::size_t>(size) * size, 0);
    const int factor = size / side;
    const int drawn = factor >= 2 ? factor * side : size;
    const int margin = (size - drawn) / 2;
    for (int y = 0; y < drawn; ++y)
        for (int x = 0; x < drawn; ++x) {
            const int i = source(x * side / drawn, y * side / drawn);
            if (i >= 0) icon.at(margin + x, margin + y) = static_cast<std::uint8_t>(i);
        }
    return icon;
}

IndexedImage make_screenshot(const std::string& bytes) {
    if (bytes.size() != kScreenPgmHeader.size() + kScreenW * kScreenH)
        throw std::runtime_error("not a screen of the headless run");
    return screen_to_image(bytes, 5, 6);  // 1600x1200, the 4:3 shape
}

}  // namespace zd
