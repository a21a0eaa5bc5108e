#pragma once
#include <cstdint>

#include "platform/platform.h"

constexpr int kTileBufferBytes = 4002;

struct TileStore {
    std::uint8_t tileImages[10][kTileBufferBytes] = {};  // index 0 has no picture
    int16 tileLoaded[10] = {};
};

extern TileStore tiles;

// A tile picture's size from its image block; it fits when its pixels lie
// within the `length` bytes of its data block.
struct TileSize {
    std::size_t width = 0, height = 0;
    bool fits = false;
};
TileSize tile_size(const std::uint8_t* block, std::size_t length);

// Copies tile picture `code` (1..9, read from "<code>.GRD" on first use) to (x, y).
void draw_tile(int16 x, int16 y, int16 code);
