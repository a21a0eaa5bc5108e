// One session around a run, whichever host runs it: the window, the
// headless run and the solver. It feeds a key script's keys at their frames,
// writes the trace, the tone log and screens; the keys played are kept by
// the timeline (timeline.h), which a recording is written from.
// It watches the run through the platform's observers, set once before the
// run starts; a stop signal or a failed write ends the run at the next
// of them, with every output whole.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "run/key_script.h"

struct SessionOptions {
    // Keys to feed; a replay with no title key gets a space there. Without
    // a replay the keys are the player's own.
    const KeyScript* replay = nullptr;
    long frameLimit = -1;          // stop with status 0 before frame N + 1; < 0: never
    std::FILE* trace = nullptr;    // JSON Lines, one object a frame
    std::FILE* tones = nullptr;    // FRAME FREQUENCY TICKS
    std::string screens;           // folder for PGM screens, "" for none
    std::vector<long> screenAt;    // frames whose screen is written
};

// Where the session stands: part of the run's state, so that a snapshot
// brings back the frame count and the place in the script.
struct SessionState {
    long frame = 0;        // frames begun
    std::size_t nextKey = 0;  // the script's next key to feed
    int titlePolls = 0;    // times the title tune looked at the keyboard
    bool onTitle = false;  // between the title shown and the first frame
};

extern SessionState sessionState;

// The status of a run ended because an output could not be written.
constexpr int kStatusWriteFailed = 3;
// The first write that failed: one of the options' files, or a screen's path.
struct WriteFailure {
    const std::FILE* file = nullptr;
    std::string path;
    int error = 0;  // errno
};
extern WriteFailure sessionWriteFailure;

// Takes the session's place among the observers for a run with these
// options; `options` must outlive the run. Call after the host is chosen
// and before the run starts.
void begin_session(const SessionOptions& options);
// Leaves the observers.
void end_session();

// The one feeder of a list of keys, the session's script or the timeline
// played again: each key goes into the buffer when its time comes, and
// `next` moves past it, kept or lost. A title key (frame 0) comes once the
// title tune has looked at the keyboard as often as it waited for (`polls`
// so far); a frame's keys come when that frame begins.
void feed_title_keys(const std::vector<ScriptKey>& keys, std::size_t& next, int polls);
void feed_due_frame_keys(const std::vector<ScriptKey>& keys, std::size_t& next, long frame);
inline void feed_frame_keys(const std::vector<ScriptKey>& keys, std::size_t& next, long frame) {
    if (next < keys.size() && keys[next].frame <= frame) feed_due_frame_keys(keys, next, frame);  // most frames have none
}
// True while feed_frame_keys feeds a frame just counted: its keys are read
// by that frame, where a key offered at any other time is the next one's.
bool feeding_frame_keys();

// The machine's screen as a binary PGM of palette indices: this header,
// then the 64000 indices row by row.
constexpr std::string_view kScreenPgmHeader = "P5\n320 200\n255\n";
std::string screen_pgm();

// Writes the machine's screen as a binary PGM of palette indices, whole or
// not at all; false, with errno's reason in `error`, when it cannot.
bool write_screen_pgm(const std::string& path, int& error);
