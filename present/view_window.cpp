#include "present/view_window.h"

#include <cstring>

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "state/game_state.h"
#include "present/palette.h"

ViewCache viewCache;

void draw_border(int16 margin) {
    draw_box(static_cast<int16>(70 - margin), static_cast<int16>(10 - margin), static_cast<int16>(250 + margin),
             static_cast<int16>(190 + margin), kBorderColour);
}

int16 cell_needs_redraw(int16 dc, int16 dr, int16 tile, int16 object) {
    int16& lastTile = viewCache.lastTile[dc + 4][dr + 4];
    int16& lastObject = viewCache.lastObject[dc + 4][dr + 4];
    if (lastTile == tile && lastObject == object) return 0;
    lastTile = tile;
    lastObject = object;
    return 1;
}

void draw_window() {
    const int16 cameraCol = game.cameraCol;
    const int16 cameraRow = game.cameraRow;
    for (int col = cameraCol - 4; col <= cameraCol + 4; ++col) {
        // Most frames change a cell or two: a column in view from top to
        // bottom that matches what was painted is passed over whole.
        static_assert(kMapRows == 9, "with the camera on row 4 the window's rows are the map's");
        if (cameraRow == 4 && on_map(col, 0)) {
            const int at = col - cameraCol + 4;
            if (std::memcmp(viewCache.lastTile[at], game.tileLayer[col], sizeof viewCache.lastTile[at]) == 0 &&
                std::memcmp(viewCache.lastObject[at], game.objectLayer[col], sizeof viewCache.lastObject[at]) == 0)
                continue;
        }
        for (int row = cameraRow - 4; row <= cameraRow + 4; ++row) {
            const auto dc = static_cast<int16>(col - cameraCol);
            const auto dr = static_cast<int16>(row - cameraRow);
            // Off the map there is nothing: codes 0 and 0 never differ from
            // the cleared cache, so such a position stays as cleared.
            int16 tile = 0, object = 0;
            if (on_map(col, row)) {
                tile = game.tileLayer[col][row];
                object = game.objectLayer[col][row];
            }
            if (cell_needs_redraw(dc, dr, tile, object) == 0) continue;
            const auto x = static_cast<int16>(21 * dc + 150);
            const auto y = static_cast<int16>(21 * dr + 90);
            if (tile == -1) fill_box(x, y, static_cast<int16>(x + 20), static_cast<int16>(y + 20), kEmptyColour);
            else if (tile > 0) draw_tile(x, y, tile);
            if (object > 0) draw_sprite(x, y, object);
        }
    }
}
