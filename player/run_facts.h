// What a run in the window was: how long, how it ended, and whether the
// player had help from the host (pause, quickload, rewind, a slower speed,
// the watch of a level being made, another start).
// The recording's header and the line at the end say it.
#pragma once

#include <string>

#include "run/key_script.h"

struct RunFacts {
    bool paused = false;
    bool quickloaded = false;
    bool rewound = false;
    int speed = 100;      // percent
    long frames = 0;      // frames played in the timeline finally played
    const char* end = nullptr;  // "well done", "game over", or null: the window closed
    DataName data;              // the data played; no fingerprint: not known
    bool watched = false;       // zeltrona --watch: a level being made, restarted at each save
    int fromColumn = -1;        // --from: the player's start column, -1 for the level's
};

constexpr int kFramesPerSecond = 70;
// A recording's first line, written before the game starts.
constexpr const char* kRecordingTitle = "# keys of a game, one line per key: FRAME KEY\n";

// Frames as time of play: m:ss.cc, at 70 frames a second, to the nearest
// hundredth ("0:29.29" for 2050 frames).
std::string format_timer(long frames);
bool assisted(const RunFacts& f);
// "well done in 0:29.29, 2050 frames"; "stopped at ..." when the window closed.
std::string end_line(const RunFacts& f);
// The comment lines a recording starts with, kRecordingTitle first.
std::string recording_header(const RunFacts& f);
