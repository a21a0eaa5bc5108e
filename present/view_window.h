#pragma once
#include "platform/platform.h"

// What was last painted at each window position, keyed by offset -4..4 from
// the camera (stored at +4).
struct ViewCache {
    int16 lastTile[9][9] = {};
    int16 lastObject[9][9] = {};
};

extern ViewCache viewCache;

void draw_border(int16 margin);
void draw_window();
int16 cell_needs_redraw(int16 dc, int16 dr, int16 tile, int16 object);
