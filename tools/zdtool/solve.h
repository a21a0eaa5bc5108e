// A search for key presses that win a level, over the deterministic game.
#pragma once

#include <ostream>
#include <string>

namespace zd {

// Writes a winning key script to KEYS when one is found within FRAMES
// frames; reports progress to LOG. Returns 0 when it won, 1 otherwise.
int solve_level(const std::string& dir, const std::string& keysPath, int frames, std::ostream& log);

}  // namespace zd
