// Finds what would make a level misbehave: the start, the actor limits, the
// prizes, unknown codes and the picture, sprite and tune files it needs.
#pragma once

#include <ostream>
#include <string>

#include "run/level_files.h"

namespace zd {

// Reads the level in DIR ("." for the current folder) and writes one plain
// sentence per problem to OUT, then a summary line. Returns the exit status:
// 0 when nothing is wrong, 1 when problems were found.
int check_level(const std::string& dir, std::ostream& out);
// The same for LEVEL, not yet written, beside the pictures and tune in DIR.
// REFUSED tells whether the game would refuse to load it at all.
int check_level(const LevelFiles& level, const std::string& dir, std::ostream& out, bool& refused);

}  // namespace zd

using zd::check_level;
