#pragma once
#include "platform/platform.h"

// The effects the game plays; the number alone sets the pitch.
constexpr int16 kJumpEffect = 2;        // an ordinary jump
constexpr int16 kPrizeEffect = 3;       // a prize taken
constexpr int16 kHurtEffect = 4;        // landing on a hazard; the last prize, before "well done"
constexpr int16 kHighEffect = 5;        // a spring jump, running into a walker, "game over"
constexpr int16 kWalkerHitEffects = 3;  // a walker's hit plays this or one of the next two

// A short sweep: base + 20 Hz down to the base 100*n + 150 and back up.
void play_effect(int16 n);
