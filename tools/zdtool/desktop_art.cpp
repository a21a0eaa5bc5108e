/*
 * Builds desktop artwork in memory from indexed pictures: square icons scaled from a sprite, the
 * bytes of a Windows icon file, and enlarged screens. An icon made here is square with index 0
 * clear, so up to 256 pixels wide it meets what the icon file asks of a picture. The file is put
 * together in two passes, bitmaps first and then the directory that points to them. Sizes and
 * counts out of range throw std::invalid_argument, while content that cannot be used throws
 * std::runtime_error.
 */
#include "tools/zdtool/desktop_art.h"

#include <algorithm>
#include <stdexcept>

#include "assets/icon.h"
#include "run/session.h"
#include "tools/zdtool/pictures.h"

namespace zd {

IndexedImage make_icon(const IndexedImage& sprite, int size) {
    if (size < 1 || size > 4096) throw std::invalid_argument("the icon size is 1 to 4096");
    std::vector<std::uint8_t> indices(sprite.pixels.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t p = sprite.pixels[i];
        // Folding the sprite's own clear index into 0 leaves one clear value for the scaling and
        // for the finished icon.
        indices[i] = p == sprite.transparentIndex ? 0 : p;  // index 0 is see-through too
    }
    IndexedImage icon;
    icon.pixels = icon_from_sprite(indices, sprite.width, sprite.height, size);
    if (icon.pixels.empty()) throw std::runtime_error("the sprite draws nothing");
    icon.width = icon.height = size;
    icon.palette = sprite.palette.empty() ? game_palette() : sprite.palette;
    // Padding to 256 entries gives every 8-bit index a colour; ico_bitmap would treat an index
    // past the end as clear.
    icon.palette.resize(256);
    icon.transparentIndex = 0;
    return icon;
}

namespace {

// Low byte first, as icon files need: 0x1234 is written as 34 12.
void put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); }
void put32(std::string& out, unsigned v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }

// BITMAPINFOHEADER, BGRA rows bottom-up, then the 1-bit mask (1 = clear),
// its rows padded to 32 bits; the height counts both.
std::string ico_bitmap(const IndexedImage& image) {
    const int n = image.width;
    // Rounds n bits up to whole 32-bit words: 16 pixels take 4 bytes, 48 pixels take 8.
    const int maskRow = (n + 31) / 32 * 4;
    std::string out;
    put32(out, 40), put32(out, n), put32(out, 2 * n);
    put16(out, 1), put16(out, 32);
    put32(out, 0), put32(out, n * n * 4 + maskRow * n);
    put32(out, 0), put32(out, 0), put32(out, 0), put32(out, 0);
    // An index beyond the palette counts as clear, which also keeps the colour lookup below within
    // bounds.
    const auto clear = [&](int x, int y) {
        const int i = image.at(x, y);
        return i == image.transparentIndex || i >= static_cast<int>(image.palette.size());
    };
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const bool c = clear(x, y);
            const Rgb rgb = c ? Rgb{} : image.palette[image.at(x, y)];
            out += char(rgb[2]), out += char(rgb[1]), out += char(rgb[0]), out += char(c ? 0 : 255);
        }
    for (int y = n - 1; y >= 0; --y) {
        std::string row(maskRow, '\0');
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in the second byte.
        for (int x = 0; x < n; ++x)
            if (clear(x, y)) row[x / 8] = char(row[x / 8] | 0x80 >> x % 8);
        out += row;
    }
    return out;
}

}  // namespace

std::string make_ico(const std::vector<IndexedImage>& images) {
    if (images.empty() || images.size() > 64) throw std::invalid_argument("an icon file holds 1 to 64 pictures");
    // The bitmaps come first because each directory entry states its picture's length and offset.
    std::vector<std::string> bitmaps;
    for (const IndexedImage& image : images) {
        if (image.width != image.height || image.width < 1 || image.width > 256)
            throw std::invalid_argument("an icon picture is square, 1 to 256 pixels");
        bitmaps.push_back(ico_bitmap(image));
    }
    std::string out;
    put16(out, 0), put16(out, 1), put16(out, static_cast<unsigned>(images.size()));
    // Data starts after a 6-byte header and 16 bytes per entry, so with two pictures the first
    // lies at 38.
    std::size_t at = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = images[i].width;
        out += char(n == 256 ? 0 : n), out += char(n == 256 ? 0 : n);  // 0 is 256
        out += '\0', out += '\0';                                      // no palette, reserved
        put16(out, 1), put16(out, 32);
        put32(out, static_cast<unsigned>(bitmaps[i].size())), put32(out, static_cast<unsigned>(at));
        at += bitmaps[i].size();
    }
    for (const std::string& b : bitmaps) out += b;
    return out;
}

IndexedImage make_screenshot(const std::string& bytes) {
    if (bytes.size() != kScreenPgmHeader.size() + kScreenW * kScreenH)
        throw std::runtime_error("not a screen of the headless run");
    return screen_to_image(bytes, 5, 6);  // 1600x1200, the 4:3 shape
}

}  // namespace zd
