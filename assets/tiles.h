#pragma once
#include <cstdint>

#include "platform/platform.h"

constexpr int kTileBufferBytes = 4002;

struct TileStore {
    std::uint8_t tileImages[10][kTileBufferBytes] = {};  // index 0 has no picture
    int16 tileLoaded[10] = {};
};

extern TileStore tiles;

// Copies tile picture `code` (1..9, read from "<code>.GRD" on first use) to (x, y).
void draw_tile(int16 x, int16 y, int16 code);
