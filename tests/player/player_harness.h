// The test's window for whole games with the player's features, headless:
// at each look it gives the winning keys of the next frame (as a player
// pressing them) and whatever the plan says for this look: host actions, a
// held rewind, stray keys, moves in a menu, a window without the keyboard,
// the key setup's presses. It keeps what the player showed over the picture.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "player/player.h"
#include "tests/support/scratch.h"

struct Plan {
    std::map<long, std::vector<Action>> presses;   // by look number
    std::map<long, long> holdRewind;                // from look, for so many looks
    std::map<long, std::vector<Key>> strayKeys;      // by look number: keys off the winning path
    std::set<long> heldAway;                         // looks at which the window says it held the game
    std::map<long, std::vector<Nav>> nav;            // by look number: moves in a menu
    std::pair<long, long> unfocused{-1, -1};         // looks from, to (excluded) without the keyboard
    std::map<long, long> holdPause;                  // from look, for so many looks: the pause button held
    std::deque<std::pair<bool, int>> nextPresses;    // the key setup's answers: pad, code
    std::function<void(long look, ActionInput& in)> extra;  // anything else, seeing what was shown
};

extern KeyScript winning;
extern Plan plan;
extern long looks;
extern std::string lastMessage;               // the last lines at the foot of the picture
extern std::vector<OverlayLine> lastLines;    // all the lines the player showed last
extern std::vector<std::string> panelTitles;  // the top line of every menu panel shown, in turn
extern std::vector<std::pair<long, std::string>> shownStates;  // after each present, while watchPresents
extern bool watchPresents;
extern std::vector<WindowOptions> applied;    // what the player asked the window to take

// Whether some line shown last holds `text`.
bool shows(const std::string& text);
// The test's window table.
WindowHost test_host();

struct Played {
    int status = -1;
    RunFacts facts;
    std::string recording;
    int chosenLevel = 0;
    bool quit = false;
    PlayerOptions left;  // the options as the player left them
};

// A whole game on the shipped data; `before` runs just before it starts.
Played play(const PlayerOptions& options, const Plan& p, std::function<void()> before = {});

// The trace of a key script played headless, line by line.
std::vector<std::string> trace_of(const std::string& script);
// The closing wait, as the window's: the player looks while it lasts.
void looks_in_the_closing_wait();
void write_text(const std::string& path, const std::string& text);

class PlayerRun : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    Scratch scratch;
    PlayerOptions options;
};
