/*
 * Holds the stars and the cursor that step_starfield moves on from call to call.
 */
#pragma once
#include "platform/platform.h"

constexpr int kStarCount = 41;

struct Star {
    int16 x = 0;
    int16 y = 0;
    int16 vx = 0;
    int16 vy = 0;
    int16 active = 0;
};

struct Starfield {
    Star stars[kStarCount] = {};
    int16 starCursor = 0;
};

extern Starfield starfield;

void step_starfield();
