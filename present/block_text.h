#pragma once
#include <string_view>

#include "platform/platform.h"

// Giant letters built from the screen font: character i of text fills the
// square of side 8*scale at ((column + i) * 8 * scale, row * 8 * scale).
void draw_block_text(int16 column, int16 row, std::string_view text, int16 scale, int16 ramp);
void show_title();
