/*
 * Draws sprites from a store filled on demand: a code's first drawing reads its file column by
 * column, later ones reuse the grid.
 */
#include "assets/sprites.h"

#include <string>

SpriteStore sprites;

void draw_sprite(int16 x, int16 y, int16 code) {
    // Other codes would index outside the store's 11 entries.
    if (code < 0 || code > 10) return;
    SpriteGrid& grid = sprites.spriteGrids[code];
    if (sprites.spriteLoaded[code] == 0) {
        sprites.spriteLoaded[code] = 1;
        const std::string name = numbered_name(code, kSpriteKind).text;
        open_text(name.c_str(), 1);
        for (int i = 0; i < kSpriteSize; ++i)
            for (int j = 0; j < kSpriteSize; ++j) grid[i][j] = read_int(1);
        close_text(1);
    }
    set_pixels(x, y, &grid[0][0], kSpriteSize, kSpriteSize);
}
