// The headless run: the whole game on the virtual host, driven by a key
// script, writing a state trace, a tone log and screens.
#pragma once

#include <string>
#include <vector>

#include "run/game_data.h"
#include "run/key_script.h"
#include "app/run_files.h"

struct HeadlessOptions {
    std::string dataDir;  // the game's files; "" for the current folder
    const GameData* data = nullptr;  // or these, when given (files in memory)
    std::string keys;
    std::string trace;
    std::string tones;
    std::string screens;
    std::vector<long> screenAt;
    long frames = 1000;
    int level = 0;  // of a pack: that level alone; 0 for the pack's way (pack_run.h)
};

// Runs the game; returns the exit status. Throws nothing.
int run_headless(const HeadlessOptions& options);
// The same for one level of the data with these keys.
int run_level_headless(const HeadlessOptions& options, const GameData& data, const KeyScript& script);
// The files a headless run of `data` reads and writes: its key script, its trace and tones.
RunFiles headless_files(const HeadlessOptions& options, const GameData& data);

// A line on stderr when the script's data line names other data than this:
// it replays all the same, but may not end as it did.
void say_if_other_data(const KeyScript& script, const std::string& path, const GameData& data);
