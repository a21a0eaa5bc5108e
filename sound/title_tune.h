#pragma once
#include "platform/platform.h"

// Plays the tune file "<n>.sng" until a key is read; the key is consumed.
void play_title_tune(int16 tuneNumber);
