#pragma once
#include "platform/platform.h"

// Palette entries that other parts rely on.
constexpr int16 kStarColour = 1;    // white
constexpr int16 kEmptyColour = 2;   // black empty cells, the only place stars show
constexpr int16 kPulseColour = 3;   // pulses during play
constexpr int16 kTextColour = 4;    // black, so the block letters' glyph probe stays unseen
constexpr int16 kBorderColour = 200;

struct PulseState {
    int16 pulseTick = 0;   // frames since the last step, 0..30
    int16 pulseLevel = 0;  // signed brightness of entry 3, -63..63
};

extern PulseState pulse;

// One shade of the start-up ramps: level 0..2, shade 1..9.
int16 shade_value(int level, int shade);
void setup_palette();
void pulse_palette();
