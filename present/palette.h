#pragma once
#include "platform/platform.h"

struct PulseState {
    int16 pulseTick = 0;   // frames since the last step, 0..30
    int16 pulseLevel = 0;  // signed brightness of entry 3, -63..63
};

extern PulseState pulse;

// One shade of the start-up ramps: level 0..2, shade 1..9.
int16 shade_value(int level, int shade);
void setup_palette();
void pulse_palette();
