/*
 * Runs a session through hooks that begin_session puts among the observers and end_session
 * removes. The hooks reach the options through one shared pointer, so they work only between those
 * two calls. Beginning a frame counts it and feeds its keys; ending it adds a trace object and
 * perhaps a screen. Trace objects gather in a buffer, and a failed write is recorded before
 * ProgramExit is thrown, so end_session still has to send out what the buffer holds.
 */
#include "run/session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "run/run_files.h"
#include "run/trace.h"
#include "state/game_state.h"
#include "platform/machine.h"
#include "platform/stop_signal.h"

SessionState sessionState;
WriteFailure sessionWriteFailure;

namespace {

const SessionOptions* current = nullptr;

// Without a replay this is an empty list, so callers can feed from it without a test of their own.
const std::vector<ScriptKey>& script_keys() {
    static const std::vector<ScriptKey> none;
    return current->replay ? current->replay->keys : none;
}

bool feeding = false;  // feed_frame_keys at work

// A full disk, a lost pipe: the run ends here, its outputs whole so far.
[[noreturn]] void write_failed(const std::FILE* file, const std::string& path, int error) {
    // Recorded before the throw, which carries just a status. An error of 0 becomes EIO because
    // end_session reads 0 as no failure yet.
    sessionWriteFailure = WriteFailure{file, path, error ? error : EIO};
    throw ProgramExit{kStatusWriteFailed};
}

void check_written(std::FILE* file) {
    if (std::ferror(file)) write_failed(file, "", errno);
}

// The trace leaves in large writes: an object is about a kilobyte, and a
// write call for each would cost more than making it.
struct TraceOut {
    char bytes[1 << 18] = {};
    std::size_t used = 0;
};
TraceOut traceOut;

// The buffer counts as empty even when the write fails; the stream's error flag keeps the failure
// for whoever checks next.
void write_trace_out() {
    if (traceOut.used > 0) std::fwrite(traceOut.bytes, 1, traceOut.used, current->trace);
    traceOut.used = 0;
}

void flush_trace() {
    write_trace_out();
    check_written(current->trace);
}

void trace_now(const char* end) {
    if (!current->trace) return;
    // Room for the object, the closing text and the newline is secured beforehand, since
    // put_trace_object is told no buffer size.
    const std::size_t most = kTraceObjectMax + (end ? std::strlen(end) : 0) + 1;
    if (sizeof traceOut.bytes - traceOut.used < most) flush_trace();
    // The flush above has already run in this case, so writing directly keeps the objects in
    // order.
    if (sizeof traceOut.bytes < most) {  // a closing text longer than the buffer
        std::fputs((trace_object(sessionState.frame, end) + '\n').c_str(), current->trace);
        check_written(current->trace);
        return;
    }
    char* p = put_trace_object(traceOut.bytes + traceOut.used, sessionState.frame, end);
    *p++ = '\n';
    traceOut.used = static_cast<std::size_t>(p - traceOut.bytes);
}

void write_screen(const std::string& path) {
    int error = 0;
    if (!write_screen_pgm(path, error)) write_failed(nullptr, path, error);
}

void screen_if_wanted(long frame) {
    const auto& at = current->screenAt;
    if (current->screens.empty() || std::find(at.begin(), at.end(), frame) == at.end()) return;
    char name[32];
    // Frame 42 gives "/000042.pgm"; six digits is a minimum, so larger numbers are not cut.
    std::snprintf(name, sizeof name, "/%06ld.pgm", frame);
    write_screen(current->screens + name);
}

void on_level_loaded() { trace_now(nullptr); }

void on_title_shown() {
    sessionState.onTitle = true;
    if (current->replay) {
        const auto& keys = script_keys();
        // Looking at the first key alone relies on title keys leading the list. The space is not
        // from the script, so nextKey stays put.
        if (keys.empty() || keys.front().frame != 0) push_key(Key{' ', 0});
        else feed_title_keys(keys, sessionState.nextKey, 0);
    }
    screen_if_wanted(0);
}

void on_key_read() {
    stop_if_signalled();
    if (!sessionState.onTitle) return;
    // Fed before the count goes up: a key with afterNotes 3 is pushed on the fourth call, when
    // three have been counted.
    if (current->replay) feed_title_keys(script_keys(), sessionState.nextKey, sessionState.titlePolls);
    ++sessionState.titlePolls;
}

void on_frame_begin() {
    SessionState& s = sessionState;
    s.onTitle = false;
    stop_if_signalled();
    // Tested before counting: with a limit of 2 the third call throws and frame stays 2, while a
    // limit of 0 stops before the first frame.
    if (current->frameLimit >= 0 && s.frame >= current->frameLimit) throw ProgramExit{0};
    ++s.frame;
    feed_frame_keys(script_keys(), s.nextKey, s.frame);
}

void on_frame_end() {
    trace_now(nullptr);
    screen_if_wanted(sessionState.frame);
}

void on_program_ending() {
    // An empty text, not null, still marks this object as the ending one, since frames pass null.
    trace_now(closingText ? closingText : "");
    // Flushed here, where a failure can still end the run with its own status; end_session only
    // records one.
    if (current->trace) flush_trace();
    if (!current->screens.empty()) write_screen(current->screens + "/end.pgm");
}

void on_tone(int16 frequency, int ticks) {
    stop_if_signalled();
    // No null test is needed, as begin_session installs this hook only when there is a tone file.
    std::fprintf(current->tones, "%ld %d %d\n", sessionState.frame, frequency, ticks);
    check_written(current->tones);
}

}  // namespace

void begin_session(const SessionOptions& options) {
    current = &options;
    sessionState = {};
    sessionWriteFailure = {};
    traceOut.used = 0;
    observers.watch(Watcher::Session, Observer{.level_loaded = on_level_loaded,
                                               .title_shown = on_title_shown,
                                               .frame_begin = on_frame_begin,
                                               .frame_end = on_frame_end,
                                               .program_ending = on_program_ending,
                                               .key_read = on_key_read,
                                               .tone_queued = options.tones ? on_tone : nullptr});
}

void end_session() {
    // The run stopped (its last frame, a signal, an error): what it traced
    // goes out, and a failure shows when the file is closed.
    if (current && current->trace) {
        write_trace_out();
        // An earlier failure is kept, since the first one is what gets reported.
        if (std::ferror(current->trace) && !sessionWriteFailure.error)
            sessionWriteFailure = WriteFailure{current->trace, "", errno ? errno : EIO};
    }
    traceOut.used = 0;
    // The hooks go before the pointer is cleared, because they follow it unchecked.
    observers.watch(Watcher::Session, Observer{});
    current = nullptr;
}

// Stops at the first key not yet due, so a key with a long wait holds back those behind it.
void feed_title_keys(const std::vector<ScriptKey>& keys, std::size_t& next, int polls) {
    while (next < keys.size() && keys[next].frame == 0 && keys[next].afterNotes <= polls) push_key(keys[next++].key);
}

// Overdue keys count too: a title key still waiting when frame 1 begins is pushed then. The flag
// tells the timeline to file these keys under this frame, not the next.
void feed_due_frame_keys(const std::vector<ScriptKey>& keys, std::size_t& next, long frame) {
    feeding = true;
    while (next < keys.size() && keys[next].frame <= frame) push_key(keys[next++].key);
    feeding = false;
}

bool feeding_frame_keys() { return feeding; }

std::string screen_pgm() {
    std::string pgm(kScreenPgmHeader);
    pgm.append(reinterpret_cast<const char*>(machine.screen), sizeof machine.screen);
    return pgm;
}

bool write_screen_pgm(const std::string& path, int& error) {
    const std::string pgm = screen_pgm();
    return write_whole_file(path, pgm.data(), pgm.size(), error);
}
