// Key scripts of a whole pack: a "#level N" line starts the keys of level
// N, whose frames count from its own title. A script without such lines is
// one level's, as every script was before packs.
#pragma once

#include <string>
#include <vector>

#include "run/key_script.h"

struct LevelScripts {
    bool marked = false;            // it has "#level N" lines
    std::vector<KeyScript> levels;  // [N - 1] for level N; one script when not marked
    std::string error;              // "line 12: ...", empty when good
};

// Reads a script's text into its levels' scripts; the levels go up, each
// at most once, and no key comes before the first mark.
LevelScripts split_level_script(const std::string& text);
// The keys of level N: its section, or none (a title space) past the last;
// a script without marks is the keys of whichever level is played.
const KeyScript& level_keys(const LevelScripts& s, int level);
// "#level N\n", as a recording of several levels writes it.
std::string level_mark_line(int level);
