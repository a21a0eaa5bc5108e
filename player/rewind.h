// Rewind: the last minute of play, frame by frame. A snapshot of the whole
// run every kEvery frames, the tones each frame played, and the timeline's
// keys: a frame between two keyframes is reached by restoring the one
// before and playing the deterministic game forward on the virtual host.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "run/run_state.h"

struct RewindTone {
    long frame;
    int16 frequency;
    int ticks;
};

struct RewindBuffer {
    static constexpr long kSpan = 60 * 70;  // a minute at 70 frames a second
    static constexpr long kEvery = 32;
    std::deque<Snapshot> keyframes;  // oldest first
    std::deque<RewindTone> tones;    // oldest first
};

// Between frames, after frame sessionState.frame: keeps a keyframe when one
// is due and forgets what lies beyond the span.
void rewind_note_point(RewindBuffer& b);
// A tone of the frame being played.
void rewind_note_tone(RewindBuffer& b, int16 frequency, int ticks);
// The earliest frame the run can go back to now.
long rewind_reach(const RewindBuffer& b);
// Goes back `frames` frames, or as far as the buffer reaches, to the point
// between frames where that frame ended, and cuts the timeline there.
// Fills `passed` with the tones of the frames gone back over, latest first.
// False when it cannot go back at all.
bool rewind_step(RewindBuffer& b, long frames, std::vector<RewindTone>* passed = nullptr);
// Memory the buffer holds.
std::size_t rewind_bytes(const RewindBuffer& b);
void rewind_clear(RewindBuffer& b);
