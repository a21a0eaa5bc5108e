#pragma once
#include "platform/platform.h"

// Notes whose every tone the generator can play: a note sweeps from 20 Hz
// below it to 5 Hz above.
constexpr int kLowestNote = 57;
constexpr int kHighestNote = 32762;

// Plays the tune file "<n>.sng" until a key is read; the key is consumed.
void play_title_tune(int16 tuneNumber);
