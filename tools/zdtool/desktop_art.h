// Pictures for desktops made from the game's own: the application icon from
// the player's sprite, and software-centre screenshots from headless screens.
#pragma once

#include <string>
#include <vector>

#include "tools/zdtool/png_io.h"

namespace zd {

// The sprite cut to what it draws, padded to a square and enlarged to
// size x size without blending: by a whole factor, centred, when it fits
// twice or more, else to fill the square. Index 0 and the picture's
// see-through index stay see-through.
IndexedImage make_icon(const IndexedImage& sprite, int size);

// A Windows icon file holding `images` (square, 1 to 256 pixels) as 32-bit
// bitmaps with their masks, which every Windows version reads; the
// see-through index is clear.
std::string make_ico(const std::vector<IndexedImage>& images);

// A screen of the headless run (binary PGM of palette indices) as the window
// shows it: 4:3, each pixel 5 wide and 6 high, 1600x1200 in the game palette.
IndexedImage make_screenshot(const std::string& pgmBytes);

}  // namespace zd
