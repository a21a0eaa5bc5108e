#pragma once
#include "platform/platform.h"

// A short sweep: base + 20 Hz down to the base 100*n + 150 and back up.
void play_effect(int16 n);
