// A pack played level by level: each level a whole run of the game on a
// fresh machine, the next one after a "well done", and the end line of each.
#pragma once

#include <string>
#include <vector>

#include "app/headless.h"
#include "run/level_script.h"
#include "run/pack.h"

struct LevelEnd {
    int level = 1;
    const char* end = nullptr;  // "well done", "game over", or null: stopped
    long frames = 0;
};

// Whether the run goes on to the next level after this one.
bool goes_on(const LevelEnd& e, const Pack& pack);
// One line a level played, then the pack's: the whole time, and how it ended.
std::string pack_end_text(const Pack& pack, const std::vector<LevelEnd>& ends);

// Reads --keys or --replay: "" when it reads, else the message already said (status 2).
bool load_level_scripts_or_say(const std::string& path, LevelScripts& out);

// Headless on a pack: one level (--level N, or a script without "#level"
// lines, for level 1) exactly as a data folder of its files, or the whole
// pack with a script of marks, giving each level's end line.
int run_pack_headless(const HeadlessOptions& options, const Pack& pack);
