// What the window gives a player beyond the game's rules: pause, help, the
// timer, quicksave and quickload, rewind. It watches the run between frames
// (through the observers, before the session) and asks the window for
// input, text over the picture, presenting and waiting through the window
// interface's table, so tests play it headless with a table of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/run_facts.h"
#include "player/bindings.h"

struct PlayerOptions {
    std::string savePath;     // "" for no saves
    std::uint64_t data = 0;   // data_fingerprint of the game's files
    int level = 1;            // the level of the data played
    std::string levelName;    // "level 2" in a pack of several, with the timer and the save's word; "" for one
    bool timer = false;
    int speed = 100;
    bool assists = true;      // saves and rewind; off in a replay
    Bindings bindings;        // for the help
    bool watched = false;     // zeltrona --watch
    int fromColumn = -1;      // --from: the player starts there; no saves (a save plays from the level's start)
};

// Takes the player's place among the observers, the first. On the title
// and in the closing wait (mark_key_wait) the help works, and a quickload
// or a rewind sends the run on from the point it comes to
// (go_on_between_frames): run the game with run_program.
void begin_player(const PlayerOptions& options, const WindowHost& host);
void end_player();

// How the run went, for the recording and the line at the end.
RunFacts player_facts();
// The timeline finally played, as a key script with its header.
std::string player_recording();

// The help's lines for these bindings.
std::vector<std::string> help_lines(const Bindings& b);
