// The keys of the timeline being played: every key offered to the game,
// with the frame that reads it, from the title on. A quickload or a rewind
// goes back to an earlier point of the run's state; the timeline's length is
// part of that state, so the keys after that point drop out, and what is
// finally written is the game that was finally played.
//
// It also plays the timeline again from a restored snapshot, on the virtual
// host, which is how a rewind reaches a frame between two keyframes.
#pragma once

#include <cstddef>
#include <vector>

#include "run/key_script.h"

// Part of the run's state (run_state.h).
struct TimelineState {
    std::size_t keys = 0;  // keys of the timeline up to this point
};
extern TimelineState timeline;

// Takes the timeline's place among the observers; before the run.
void begin_timeline();
void end_timeline();

// The timeline's keys up to the current point.
std::vector<ScriptKey> timeline_keys();
// Takes a loaded save's keys as the timeline's; timeline.keys is the
// restored point's.
void set_timeline_keys(std::vector<ScriptKey> keys);
// Forgets the keys after the current point (after restoring a snapshot).
void cut_timeline();

// From a snapshot taken between frames (restored just now), plays the
// timeline's keys on the virtual host until `frame` frames have run, each
// a step_frame as in play, stopping at the same point between frames. Only
// the session counts the frames meanwhile: nothing is recorded or traced;
// the host table and the observers are the caller's again afterwards.
void rerun_to(long frame);
// From the start, with nothing of the run kept but its pictures: loads the
// level, plays the title with the keys' title keys (timed by the notes, as
// a replay does), then the timeline's keys until `frame` frames have run.
// For a save whose snapshot this build cannot read. Throws what the run
// throws (a fatal error, its end) with the host table and watchers back.
void play_from_start(std::vector<ScriptKey> keys, long frame);
// True while rerun_to plays: watchers of the run stay quiet.
bool rerunning();

// The key script of a list of keys, with its "#after-notes" lines.
std::string key_script_text(const std::vector<ScriptKey>& keys);
