// A pack played headless, level by level: each level a whole run of the
// game on a fresh machine, the next one after a "well done", and the end
// line of each.
#pragma once

#include <string>
#include <vector>

#include "app/headless.h"
#include "player/pack_play.h"
#include "run/level_script.h"
#include "run/pack.h"

// Reads --keys or --replay; false when it is bad, the reason said on stderr.
bool load_level_scripts_or_say(const std::string& path, LevelScripts& out);

// Headless on a pack: one level (--level N, or a script without "#level"
// lines, for level 1) exactly as a data folder of its files, or the whole
// pack with a script of marks, giving each level's end line.
int run_pack_headless(const HeadlessOptions& options, const Pack& pack);
