// The application's icon, made from the player's sprite the same way for
// the desktop's icon files (zdtool icon) and for the window's own.
#pragma once

#include <cstdint>
#include <vector>

// What the sprite draws, cut out, padded to a square and enlarged to size x
// size without blending: by a whole factor, centred, when it fits twice or
// more, else to fill the square. `pixels` holds width x height palette
// indices row by row, 0 see-through, as the result does. Empty when the
// sprite draws nothing.
std::vector<std::uint8_t> icon_from_sprite(const std::vector<std::uint8_t>& pixels, int width, int height, int size);
