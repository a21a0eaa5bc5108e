// The level as a readable text map: a legend, then the tile rows and the
// object rows, one character per cell.
#pragma once

#include <string>

#include "run/level_files.h"

namespace zd {

// Throws std::runtime_error naming the line that is wrong.
LevelFiles parse_level_map(const std::string& text);
// Codes the standard legend lacks get characters of their own.
std::string format_level_map(const LevelFiles& level);

}  // namespace zd
