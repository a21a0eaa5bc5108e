#pragma once
#include "platform/platform.h"

constexpr int kSpriteSize = 21;

// [i][j]: i the column offset from the left, j the row offset from the top.
using SpriteGrid = int16[kSpriteSize][kSpriteSize];

struct SpriteStore {
    SpriteGrid spriteGrids[11] = {};
    int16 spriteLoaded[11] = {};
};

extern SpriteStore sprites;

// Plots the sprite of object code 0..10 (read from "<code>.spr" on first
// use) over what is on screen; entries of 0 or below are transparent.
void draw_sprite(int16 x, int16 y, int16 code);
