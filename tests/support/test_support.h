// Small fixtures: levels drawn as text, a scratch folder, a fresh run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/rules.h"
#include "run/game.h"
#include "run/run_state.h"
#include "run/session.h"
#include "platform/host.h"
#include "tests/support/scratch.h"

// A level drawn as up to nine rows of characters, column 0 first; columns
// beyond the drawing are empty. Objects:
//   . empty  < player left  > player right  L lift  B block  # plain
//   H hazard  $ prize  S spring  w walker left  W walker right
// Tiles: all 0 unless `tiles` is given in the same shape (digits, '.' = 0).
struct LevelDrawing {
    std::vector<std::string> objects;
    std::vector<std::string> tiles;
};

std::string level_text(const std::vector<int>& cells);  // 1809 numbers, nine per line
void write_level(const Scratch& dir, const LevelDrawing& drawing);
// Writes simple pictures: every sprite a small cross, every tile a solid square.
void write_pictures(const Scratch& dir);
void write_tune(const Scratch& dir, const std::vector<int>& notes);
// Every file of a folder, held in memory by its name.
HeldFiles files_of(const std::string& folder);

// A fresh machine and game on the virtual host, with tones recorded.
struct ToneCall {
    int frequency;
    int ticks;
    double start;
};
extern std::vector<ToneCall> toneCalls;
void fresh_run();

// Loads the drawing as the game would and sets up the screen for play.
void start_level(const ScratchDir& dir, const LevelDrawing& drawing);

// Pushes one named key into the buffer ("right", "left", "up", "esc", ...).
void press(const std::string& name);

// The frequencies of the tones recorded since fresh_run, in order.
std::vector<int> frequencies();

// The generator's step, and the state whose next draw leaves it at `state`,
// for setting up an exact draw.
std::uint32_t next_random_state(std::uint32_t state);
std::uint32_t state_before(std::uint32_t state);

// Runs the body, expecting the program to end; returns the closing text, or
// "fatal: <message>", or "" when it did not end.
template <typename F>
std::string ending_of(F body) {
    try {
        body();
    } catch (const ProgramExit&) {
        return closingText ? closingText : "exit";
    } catch (const FatalError& e) {
        return std::string("fatal: ") + e.message;
    }
    return "";
}

// The whole file ("" when it cannot be read), and text split into lines.
std::string read_file(const std::string& path);
std::vector<std::string> lines_of(const std::string& text);

// Golden files under tests/golden; ZD_UPDATE_GOLDEN=1 rewrites them.
bool golden_matches(const std::string& name, const std::string& actual, std::string* why);
