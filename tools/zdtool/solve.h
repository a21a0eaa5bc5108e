// A search for key presses that win a level, over the deterministic game.
#pragma once

#include <ostream>
#include <string>

#include "run/game_data.h"

namespace zd {

// Takes the prizes from left to right, each by a beam search over the keys
// of the following frames, and writes the winning key script to KEYS.
// Gives up on a prize after FRAMES frames. Reports progress to LOG.
// Returns 0 when the script wins, 1 otherwise. An empty KEYS writes nothing.
int solve_level(const GameData& data, const std::string& keysPath, int frames, std::ostream& log);

}  // namespace zd
