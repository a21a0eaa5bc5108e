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
bool replaying = false;  // the timeline is played again

void on_key_offered(Key key) {
    const SessionState& s = sessionState;
    ScriptKey k;
    k.key = key;
    // Before the first frame a key is the title's, timed by the tune's
    // notes; after it, a key offered between frames is read by the next one.
    const bool fed = feeding_frame_keys();
    if (s.frame == 0 && !fed) k.afterNotes = s.titlePolls;
    else k.frame = fed ? s.frame : s.frame + 1;
    keys.resize(timeline.keys);
    keys.push_back(k);
    ++timeline.keys;
}

// While the timeline plays again, every key offered is one it has.
void count_key(Key) { ++timeline.keys; }

// And the session only counts its frames and feeds its script's keys;
// nobody else watches. Made again only for another session, not for each
// step of a rewind.
const Observers& quiet_observers() {
    static Observers quiet;
    void (*count_frame)() = observers[Watcher::Session].frame_begin;
    if (!quiet[Watcher::Timeline].key_offered || quiet[Watcher::Session].frame_begin != count_frame) {
        quiet.watch(Watcher::Timeline, Observer{.key_offered = count_key});
        quiet.watch(Watcher::Session, Observer{.frame_begin = count_frame});
    }
    return quiet;
}

// The keys the host would give at the start of frame `frame`, and on the
// title by now; count_key moves timeline.keys past them.
void feed_frame(long frame) {
    std::size_t next = timeline.keys;
    feed_frame_keys(keys, next, frame);
}

void feed_title() {
    std::size_t next = timeline.keys;
    feed_title_keys(keys, next, sessionState.titlePolls);
}

void title_shown() {
    sessionState.onTitle = true;
    feed_title();
}

void title_polled() {
    if (!sessionState.onTitle) return;
    feed_title();
    ++sessionState.titlePolls;
}

// Plays the timeline again on the virtual host, the marks going to these
// watchers instead; the host table and the run's watchers back after, also
// when it throws.
template <typename Body>
void play_again(const Observers& watching, Body body) {
    const Host saved = host;
    const Observer* before = observers.instead;
    const VirtualHost clock = virtualHost;
    use_virtual_host();
    virtualHost = clock;
    observers.instead = watching.calls;
    replaying = true;
    auto done = [&] {
        replaying = false;
        observers.instead = before;
        host = saved;
    };
    try {
        body();
    } catch (...) {
        done();
        throw;
    }
    done();
}

}  // namespace

void begin_timeline() {
    keys.clear();
    timeline = {};
    observers.watch(Watcher::Timeline, Observer{.key_offered = on_key_offered});
}

void end_timeline() { observers.watch(Watcher::Timeline, Observer{}); }

std::vector<ScriptKey> timeline_keys() {
    return std::vector<ScriptKey>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(std::min(timeline.keys, keys.size())));
}

void set_timeline_keys(std::vector<ScriptKey> played) { keys = std::move(played); }

void cut_timeline() {
    if (keys.size() > timeline.keys) keys.resize(timeline.keys);
}

bool rerunning() { return replaying; }

void rerun_to(long frame) {
    play_again(quiet_observers(), [frame] {
        while (sessionState.frame < frame) {
            step_frame();
            feed_frame(sessionState.frame + 1);  // between frames, as the host gives them
        }
    });
}

void play_from_start(std::vector<ScriptKey> played, long frame) {
    const Observers watching = observers;
    reset_run(false);
    observers = watching;
    keys = std::move(played);
    Observers title;
    title.watch(Watcher::Timeline, Observer{.title_shown = title_shown, .key_offered = count_key, .key_read = title_polled});
    play_again(title, [] {
        start_game();
        feed_frame(1);  // as the host gives them when the first frame begins
    });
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
