#include "player/rewind.h"

#include "run/timeline.h"

void rewind_note_point(RewindBuffer& b) {
    const long now = sessionState.frame;
    // A keyframe at every kEvery-th frame, and at the first point seen
    // (the start of play, or just after a load), so the buffer always
    // reaches back to where this stretch of play began.
    if (b.keyframes.empty() || (now % RewindBuffer::kEvery == 0 && b.keyframes.back().sessionState.frame != now)) {
        b.keyframes.emplace_back();
        save_snapshot(b.keyframes.back());
    }
    // Keep the last keyframe at or before now - kSpan, none older.
    while (b.keyframes.size() > 1 && b.keyframes[1].sessionState.frame <= now - RewindBuffer::kSpan) b.keyframes.pop_front();
    const long reach = rewind_reach(b);
    while (!b.tones.empty() && b.tones.front().frame <= reach) b.tones.pop_front();
}

void rewind_note_tone(RewindBuffer& b, int16 frequency, int ticks) {
    b.tones.push_back(RewindTone{sessionState.frame, frequency, ticks});
}

long rewind_reach(const RewindBuffer& b) {
    if (b.keyframes.empty()) return sessionState.frame;
    const long first = b.keyframes.front().sessionState.frame;
    return std::max(first, sessionState.frame - RewindBuffer::kSpan);
}

bool rewind_step(RewindBuffer& b, long frames, std::vector<RewindTone>* passed) {
    const long now = sessionState.frame;
    const long target = std::max(now - frames, rewind_reach(b));
    if (b.keyframes.empty() || target >= now) return false;
    while (b.keyframes.size() > 1 && b.keyframes.back().sessionState.frame > target) b.keyframes.pop_back();
    if (passed) passed->clear();
    while (!b.tones.empty() && b.tones.back().frame > target) {
        if (passed) passed->push_back(b.tones.back());
        b.tones.pop_back();
    }
    restore_snapshot(b.keyframes.back());
    rerun_to(target);
    cut_timeline();
    return true;
}

std::size_t rewind_bytes(const RewindBuffer& b) {
    std::size_t bytes = b.keyframes.size() * sizeof(Snapshot) + b.tones.size() * sizeof(RewindTone);
    for (const Snapshot& s : b.keyframes) bytes += s.player.lastKey.capacity() > 15 ? s.player.lastKey.capacity() : 0;
    return bytes;
}

void rewind_clear(RewindBuffer& b) {
    b.keyframes.clear();
    b.tones.clear();
}
