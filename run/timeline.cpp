#include "run/timeline.h"

#include <algorithm>

#include "run/game.h"
#include "run/run_state.h"
#include "run/session.h"
#include "platform/host.h"
#include "platform/machine.h"

TimelineState timeline;

namespace {

// May run past timeline.keys: the future of a timeline gone back from,
// until the next key or a cut drops it.
std::vector<ScriptKey> keys;
Observers inner;  // the session's, which these wrap
bool feeding = false;    // the session is feeding its own script's keys
bool replaying = false;  // rerun_to is playing the timeline again

void on_key_offered(Key key) {
    if (replaying) {
        ++timeline.keys;
        return;
    }
    const SessionState& s = sessionState;
    ScriptKey k;
    k.key = key;
    // Before the first frame a key is the title's, timed by the tune's
    // notes; after it, a key offered between frames is read by the next one.
    if (s.frame == 0 && !feeding) k.afterNotes = s.titlePolls;
    else k.frame = feeding ? s.frame : s.frame + 1;
    keys.resize(timeline.keys);
    keys.push_back(k);
    ++timeline.keys;
    if (inner.key_offered) inner.key_offered(key);
}

void on_frame_begin() {
    feeding = true;
    try {
        if (inner.frame_begin) inner.frame_begin();
    } catch (...) {
        feeding = false;
        throw;
    }
    feeding = false;
}

// The keys the host would give at the start of frame `frame`.
void feed_keys_of(long frame) {
    while (timeline.keys < keys.size() && keys[timeline.keys].frame <= frame) push_key(keys[timeline.keys].key);
}

}  // namespace

void begin_timeline() {
    keys.clear();
    timeline = {};
    inner = observers;
    observers.key_offered = on_key_offered;
    observers.frame_begin = on_frame_begin;
}

void end_timeline() {
    observers = inner;
    inner = {};
}

std::vector<ScriptKey> timeline_keys() {
    return std::vector<ScriptKey>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(std::min(timeline.keys, keys.size())));
}

void set_timeline_keys(std::vector<ScriptKey> played) { keys = std::move(played); }

void cut_timeline() {
    if (keys.size() > timeline.keys) keys.resize(timeline.keys);
}

bool rerunning() { return replaying; }

void rerun_to(long frame) {
    const Host saved = host;
    const Observers watching = observers;
    const VirtualHost clock = virtualHost;
    use_virtual_host();
    virtualHost = clock;
    observers = Observers{};
    observers.key_offered = on_key_offered;
    replaying = true;
    auto done = [&] {
        replaying = false;
        observers = watching;
        host = saved;
    };
    try {
        while (sessionState.frame < frame) {
            if (inner.frame_begin) inner.frame_begin();
            run_frame();
            feed_keys_of(sessionState.frame + 1);
        }
    } catch (...) {
        done();
        throw;
    }
    done();
}

namespace {

// Title keys go in once the tune has played as many notes as they waited for.
void feed_title_keys() {
    while (timeline.keys < keys.size() && keys[timeline.keys].frame == 0 &&
           keys[timeline.keys].afterNotes <= sessionState.titlePolls)
        push_key(keys[timeline.keys].key);
}

void title_shown() {
    sessionState.onTitle = true;
    feed_title_keys();
}

void title_polled() {
    if (!sessionState.onTitle) return;
    feed_title_keys();
    ++sessionState.titlePolls;
}

}  // namespace

void play_from_start(std::vector<ScriptKey> played, long frame) {
    const Host saved = host;
    const Observers watching = observers;
    reset_run(false);
    use_virtual_host();
    keys = std::move(played);
    replaying = true;
    observers.key_offered = on_key_offered;
    observers.title_shown = title_shown;
    observers.key_read = title_polled;
    try {
        start_game();
        feed_keys_of(1);  // as the host gives them when the first frame begins
    } catch (...) {
        replaying = false;
        observers = watching;
        host = saved;
        throw;
    }
    replaying = false;
    observers = watching;
    host = saved;
    rerun_to(frame);
}

std::string key_script_text(const std::vector<ScriptKey>& list) {
    std::string text;
    int notes = 0;
    for (const ScriptKey& k : list) {
        const std::string name = key_name(k.key);
        if (name.empty()) continue;
        if (k.frame == 0 && k.afterNotes != notes) {
            text += "#after-notes " + std::to_string(k.afterNotes) + "\n";
            notes = k.afterNotes;
        }
        text += std::to_string(k.frame) + " " + name + "\n";
    }
    return text;
}
