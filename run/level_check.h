// Finds what would make a level misbehave: the start, the actor limits, the
// prizes, unknown codes and the picture, sprite and tune files it needs.
#pragma once

#include <ostream>
#include <string>

#include "run/game_data.h"
#include "run/level_files.h"

namespace zd {

// Reads the level of the data and writes one plain sentence per problem to
// OUT, then a summary line. Returns the exit status: 0 when nothing is
// wrong, 1 when problems were found. DIR is a data folder ("." for the
// current one).
int check_level(const GameData& data, std::ostream& out);
int check_level(const std::string& dir, std::ostream& out);
// The same for LEVEL, not yet written, beside the pictures and tune of the
// data or in DIR. REFUSED tells whether the game would refuse to load it at all.
int check_level(const LevelFiles& level, const GameData& data, std::ostream& out, bool& refused);
int check_level(const LevelFiles& level, const std::string& dir, std::ostream& out, bool& refused);

}  // namespace zd

using zd::check_level;
