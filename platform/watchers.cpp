// Who watches a run, and the marks that reach them.
#include "platform/host.h"
#include "platform/machine.h"

Observers observers;

// Packs each kind of callback on its own: the non-null entries of `in` move to the front of
// `calls` in Watcher order, so calls[0] can mix functions of different watchers. A key_wait set
// only by the last watcher still lands in calls[0].
void Observers::watch(Watcher w, const Observer& o) {
    in[static_cast<int>(w)] = o;
    auto pack = [this](auto entry) {
        int n = 0;
        for (const Observer& each : in)
            if (each.*entry) calls[n++].*entry = each.*entry;
        // The nulls end each list for its readers and drop what a replaced watcher left behind.
        for (; n < kWatchers; ++n) calls[n].*entry = nullptr;
    };
    pack(&Observer::level_loaded);
    pack(&Observer::title_shown);
    pack(&Observer::frame_begin);
    pack(&Observer::frame_end);
    pack(&Observer::program_ending);
    pack(&Observer::key_offered);
    pack(&Observer::key_read);
    pack(&Observer::tone_queued);
    pack(&Observer::key_wait);
}

void mark_level_loaded() {
    if (host.level_loaded) host.level_loaded();
    tell_watchers<&Observer::level_loaded>();
}

void mark_title_shown() {
    if (host.title_shown) host.title_shown();
    tell_watchers<&Observer::title_shown>();
}

void mark_frame_begin() {
    if (void (*restore)() = observers.goOn) {
        // Cleared before the call, so restore runs once and can itself ask for another.
        observers.goOn = nullptr;
        restore();
    }
    if (host.frame_begin) host.frame_begin();
    tell_watchers<&Observer::frame_begin>();
}

void mark_frame_end() {
    if (host.frame_end) host.frame_end();
    tell_watchers<&Observer::frame_end>();
}

void go_on_between_frames(void (*restore)()) { observers.goOn = restore; }

bool going_on() { return observers.goOn != nullptr; }

bool mark_key_wait() {
    const Observer* calls = watchers_called();
    // Stops as soon as a watcher sets goOn; with a restore already pending, none is called.
    for (int i = 0; i < kWatchers && calls[i].key_wait && !observers.goOn; ++i) calls[i].key_wait();
    return !observers.goOn;
}
