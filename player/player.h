// What the window gives a player beyond the game's rules: pause, help, the
// timer, quicksave and quickload, rewind. It watches the run between frames
// (through the observers, around the session's) and asks the window for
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
    bool timer = false;
    int speed = 100;
    bool assists = true;      // saves and rewind; off in a replay
    Bindings bindings;        // for the help
    bool watched = false;     // zeltrona --watch
    int fromColumn = -1;      // --from: the player starts there; no saves (a save plays from the level's start)
};

// Thrown by the player to leave the title or the closing wait for a
// restored point between frames: whoever runs the game goes on with
// run_frames() (see play_run).
struct ResumeRun {};

// Watches the run; call after begin_session and begin_timeline.
void begin_player(const PlayerOptions& options, const WindowHost& host);
void end_player();
// Called by the window while the game waits (the closing text): help,
// quickload and rewind work there too.
void player_while_waiting();

// Runs the game to its end as run_program does, going on from each
// ResumeRun the player throws.
int play_run(void (*report)(const FatalError&));

// How the run went, for the recording and the line at the end.
RunFacts player_facts();
// The timeline finally played, as a key script with its header.
std::string player_recording();

// The help's lines for these bindings.
std::vector<std::string> help_lines(const Bindings& b);
