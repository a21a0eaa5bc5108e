// Tile images (.GRD) and sprites (.spr) as indexed PNG pictures in the game
// palette, both ways. A file the picture cannot fully describe (an odd
// header, a text layout of its own, sprite values outside 0..255) travels
// inside the PNG in a text chunk and comes back byte for byte as long as
// the pixels are unchanged.
#pragma once

#include <string>

#include "tools/zdtool/png_io.h"

namespace zd {

constexpr int kCell = 21;
constexpr const char* kGrdChunk = "zdtool-grd";
constexpr const char* kSprChunk = "zdtool-spr";

// The layout the tools write: mark 0xFD, segment and offset 0, the length,
// then width in bits, height and the pixels.
std::string canonical_grd(const IndexedImage& image);
IndexedImage grd_to_image(const std::string& bytes);
std::string image_to_grd(const IndexedImage& image);

// 21 lines, one per sprite column top to bottom, values joined by commas,
// CR LF line ends.
std::string canonical_spr(const int (&values)[kCell][kCell]);
// values[i][j]: column i, row j, as the game's number reader reads them.
void read_spr_values(const std::string& bytes, int (&values)[kCell][kCell]);
IndexedImage spr_to_image(const std::string& bytes);
std::string image_to_spr(const IndexedImage& image);

// Indices used in the picture whose colour differs from the game palette,
// a hint that a paint program reordered the palette.
int palette_mismatches(const IndexedImage& image);

// A screen of the headless run (binary PGM of palette indices) in the game
// palette, each pixel scaleX wide and scaleY high. Throws when the bytes are
// not such a screen.
IndexedImage screen_to_image(const std::string& pgm, int scaleX, int scaleY);

std::string to_hex(const std::string& bytes);
std::string from_hex(const std::string& hex);

}  // namespace zd
