// A pack's levels through the level check.
#pragma once

#include <ostream>

#include "run/pack.h"

// Checks level `level` of the pack, or every level when it is 0, each
// under its name when the pack has a manifest; a data folder is checked
// as it always was. Returns 0 when nothing is wrong, else 1.
int check_pack(const Pack& pack, int level, std::ostream& out);
