// A pack played in a window, level by level: each level a whole run of the
// game on a fresh machine, with the player's features; the next level
// after a "well done", until the last, the window's close or a stop.
#pragma once

#include <string>
#include <vector>

#include "player/player.h"
#include "run/level_script.h"
#include "run/pack.h"
#include "run/session.h"

struct LevelEnd {
    int level = 1;
    const char* end = nullptr;  // "well done", "game over", or null: stopped
    long frames = 0;
};

// Whether the run goes on to the next level after this one.
bool goes_on(const LevelEnd& e, const Pack& pack);
// One line a level played, then the pack's: the whole time, and how it ended.
std::string pack_end_text(const Pack& pack, const std::vector<LevelEnd>& ends);

struct PackPlay {
    const Pack* pack = nullptr;
    int first = 1, last = 1;               // the levels to play
    const LevelScripts* replay = nullptr;  // keys to replay, or the player's own
    PlayerOptions player;                  // data and level are each level's
    std::string winsPath;                  // where levels won are remembered; "" for nowhere
    void (*report)(const FatalError&) = nullptr;
    bool (*closed)() = nullptr;            // the player closed the window
    // Plays one level over and over as its files change (zeltrona --watch),
    // instead of once; the level's run is left begun, as after run_program.
    int (*watch)(const GameData& data, const SessionOptions& session, PlayerOptions player) = nullptr;
};

struct PackPlayed {
    int status = 1;
    RunFacts facts;  // of the last level played
    std::vector<LevelEnd> ends;
    std::string recording;  // one level's as it always was; several with "#level N" marks
    std::string winError;   // why a level won could not be remembered, "" when it was
};

// Plays on the window host that started last; throws what run_program throws.
void play_pack_levels(const PackPlay& play, PackPlayed& out);
// The line or lines the standard output gets at the end, "" for none.
std::string pack_played_text(const PackPlay& play, const PackPlayed& played);
