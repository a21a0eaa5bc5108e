// What the window gives a player beyond the game's rules: pause, help, the
// timer, quicksave and quickload, rewind. It watches the run between frames
// (through the observers, around the session's) and asks the window for
// input, text over the picture, presenting and waiting through PlayerHost,
// so tests play it headless with a host of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/run_facts.h"
#include "platform/bindings.h"

using PlayerInput = ActionInput;

// One line of text over the picture, at a cell of its 40x25 text grid.
struct TextLine {
    std::string text;
    int col = 0, row = 0;
};

struct PlayerHost {
    PlayerInput (*poll)() = nullptr;  // takes the window's events
    void (*show)(const std::vector<TextLine>& lines, const std::string& corner) = nullptr;
    void (*present)() = nullptr;      // the picture and its text, now
    void (*wait_frame)() = nullptr;   // until the next frame is due
    void (*wait_a_while)() = nullptr; // while paused: until an event, or a moment
    void (*tone)(int16 frequency, int ticks) = nullptr;  // a tone now, outside the game
    void (*silence)() = nullptr;
    void (*drop_keys)() = nullptr;    // game keys that arrived meanwhile go
    double (*seconds)() = nullptr;
};

struct PlayerOptions {
    std::string savePath;     // "" for no saves
    std::uint64_t data = 0;   // data_fingerprint of the game's files
    int level = 1;            // the level of the data played
    bool timer = false;
    int speed = 100;
    bool assists = true;      // saves and rewind; off in a replay
    Bindings bindings;        // for the help
};

// Thrown by the player to leave the title or the closing wait for a
// restored point between frames: whoever runs the game goes on with
// run_frames() (see play_run).
struct ResumeRun {};

// Watches the run; call after begin_session and begin_timeline.
void begin_player(const PlayerOptions& options, const PlayerHost& host);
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
