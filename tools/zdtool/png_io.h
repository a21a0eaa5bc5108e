// Indexed PNG pictures in and out, with the text chunks the converters use
// to carry what a picture cannot show.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zd {

using Rgb = std::array<std::uint8_t, 3>;

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, one palette index each
    std::vector<Rgb> palette;          // up to 256 entries
    int transparentIndex = -1;         // written as the only see-through entry
    std::map<std::string, std::string> text;

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Throws std::runtime_error with a plain message naming the file.
IndexedImage read_png(const std::string& path);
void write_png(const std::string& path, const IndexedImage& image);

// The game's start-up palette, scaled from 6 to 8 bits, as set by the game's
// own palette code.
std::vector<Rgb> game_palette();
// The same in the machine's 6-bit components.
std::vector<Rgb> game_palette_6bit();

}  // namespace zd
