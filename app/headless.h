// The headless run: the whole game on the virtual host, driven by a key
// script, writing a state trace, a tone log and screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_state.h"

struct HeadlessOptions {
    std::string keys;
    std::string trace;
    std::string tones;
    std::string screens;
    std::vector<long> screenAt;
    long frames = 1000;
};

// Runs the game; returns the exit status. Throws nothing.
int run_headless(const HeadlessOptions& options);

// 32-bit FNV-1a over the cells column by column, each low byte first.
std::uint32_t layer_hash(const int16 (&layer)[kMapCols][kMapRows]);
// One trace object, without the newline; `end` is the closing text or null.
std::string trace_object(long frame, const char* end);
// The screen as a binary PGM.
bool write_screen_pgm(const std::string& path);
