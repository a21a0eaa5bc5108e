// The game's rules: loading the level and moving every actor, one frame at
// a time. Each reads and writes the globals of state/.
#pragma once

#include <string>

#include "state/game_state.h"

void load_level();
void update_player();
void update_camera();
void damp_key_repeat(const std::string& key);
int16 lift_at(int16 col, int16 row);
void update_lifts();
void update_walkers();
