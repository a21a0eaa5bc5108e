#include "player/player.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "player/rewind.h"
#include "player/save_file.h"
#include "player/settings.h"
#include "player/start_column.h"
#include "run/game.h"
#include "run/run_files.h"
#include "run/snapshot_io.h"
#include "run/timeline.h"

namespace {

constexpr double kMessageSeconds = 3;
constexpr long kRewindFaster = 70, kRewindFastest = 140;  // frames held before 2x, 4x

PlayerOptions opts;
WindowHost ph;
RunFacts facts;
RewindBuffer rewinds;
bool paused = false;
bool helpShown = false;
bool timerShown = false;
long rewindHeld = 0;
std::string message;
double messageUntil = 0;
std::vector<OverlayLine> linesShown;
std::string cornerShown;
bool anythingShown = false;

void say(const std::string& text) {
    message = text;
    messageUntil = ph.seconds() + kMessageSeconds;
}

OverlayLine centred(const std::string& text, int row) {
    const int col = std::max(0, (40 - static_cast<int>(text.size())) / 2);
    return OverlayLine{text.substr(0, 40), col, row};
}

// Puts the text that belongs over the picture now, when it changed.
void refresh() {
    std::vector<OverlayLine> lines;
    int pausedRow = 12;
    if (helpShown) {
        int row = 2;
        for (const std::string& l : help_lines(opts.bindings)) lines.push_back(OverlayLine{l, 1, row++});
        pausedRow = std::max(pausedRow, row + 1);  // below the help, not over it
    }
    if (paused) lines.push_back(centred("paused", pausedRow));
    if (!message.empty() && ph.seconds() < messageUntil) lines.push_back(centred(message, 23));
    else message.clear();
    const std::string corner = timerShown ? (opts.levelName.empty() ? "" : opts.levelName + " ") + format_timer(sessionState.frame) : "";
    bool same = anythingShown && corner == cornerShown && lines.size() == linesShown.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i)
        same = lines[i].text == linesShown[i].text && lines[i].col == linesShown[i].col && lines[i].row == linesShown[i].row;
    if (same) return;
    linesShown = lines;
    cornerShown = corner;
    anythingShown = true;
    ph.show(lines, corner);
}

void after_restore() {
    machine.toneCount = 0;  // their times are another clock's
    if (ph.silence) ph.silence();
    if (ph.drop_keys) ph.drop_keys();
}

void quicksave() {
    SaveGame s;
    s.data = opts.data;
    s.frame = sessionState.frame;
    s.keys = timeline_keys();
    if (const SaveProblem over = save_claims(s); over != SaveProblem::None) {
        say(std::string("cannot save: ") + save_bound_text(over));
        return;
    }
    s.layout = snapshot_layout();
    auto snap = std::make_unique<Snapshot>();
    save_snapshot(*snap);
    s.snapshot = snapshot_bytes(*snap);
    int error = 0;
    if (write_user_file(opts.savePath, save_bytes(s), error))
        say((opts.levelName.empty() ? "" : opts.levelName + " ") + "saved at " + format_timer(s.frame));
    else say("cannot save: " + os::error_text(error));
}

void loaded(long frame) {
    after_restore();
    rewind_clear(rewinds);
    rewindHeld = 0;
    facts.quickloaded = true;
    say("loaded the game saved at " + format_timer(frame));
}

// The save's keys are played from the title on: the game goes on from
// where they lead, or as it was when they do not lead where the save says.
bool quickload() {
    std::string bytes;
    const os::Read got = os::read_file(opts.savePath, kSaveMaxBytes, bytes);
    if (got.error) {
        const bool none = got.kind == os::Kind::Missing && got.error == ENOENT;
        say(none ? save_problem_text(SaveProblem::Missing)
            : got.error == EFBIG ? save_problem_text(SaveProblem::TooBig)
                                 : "save not read: " + read_refusal(got, kSaveMaxBytes));
        return false;
    }
    SaveGame s;
    SaveProblem problem = read_save(bytes, opts.data, s);
    const long frame = s.frame;
    if (problem == SaveProblem::None) problem = play_save(std::move(s));
    if (problem != SaveProblem::None) {
        say(save_problem_text(problem));
        return false;
    }
    loaded(frame);
    return true;
}

// One step of a held rewind: 1, then 2, then 4 frames a step.
bool rewind_once() {
    ++rewindHeld;
    const long frames = rewindHeld > kRewindFastest ? 4 : rewindHeld > kRewindFaster ? 2 : 1;
    std::vector<RewindTone> passed;
    if (!rewind_step(rewinds, frames, &passed)) {
        if (message.empty()) say("as far back as it goes");
        return false;
    }
    facts.rewound = true;
    after_restore();
    for (const RewindTone& t : passed) ph.tone(t.frequency, t.ticks);
    return true;
}

// The host actions between frames; pausing and rewinding hold the frame loop here.
void frame_actions() {
    for (;;) {
        const ActionInput in = ph.poll();
        auto pressed = [&](Action a) { return in.pressed[static_cast<int>(a)] % 2 == 1; };
        auto hits = [&](Action a) { return in.pressed[static_cast<int>(a)] > 0; };
        if (in.heldAway) facts.paused = true;
        if (pressed(Action::Help)) helpShown = !helpShown;
        if (pressed(Action::Timer)) timerShown = !timerShown;
        if (pressed(Action::Pause)) {
            paused = !paused;
            if (paused) {
                facts.paused = true;
                ph.silence();
            } else {
                ph.drop_keys();  // what was pressed meanwhile was not meant for the game
            }
        }
        if (!opts.assists && (hits(Action::Quicksave) || hits(Action::Quickload) || in.held[static_cast<int>(Action::Rewind)]))
            say("not in a replay");
        const bool saves = opts.assists && opts.fromColumn < 0;
        if (opts.assists && !saves && (hits(Action::Quicksave) || hits(Action::Quickload))) say("no saves with --from");
        if (saves && hits(Action::Quicksave)) quicksave();
        if (saves && hits(Action::Quickload)) quickload();
        const bool rewinding = opts.assists && in.held[static_cast<int>(Action::Rewind)];
        if (rewinding) rewind_once();
        else rewindHeld = 0;
        refresh();
        if (rewinding) {
            ph.present();
            ph.wait_frame();
        } else if (paused) {
            ph.present();
            ph.wait_a_while();
        } else {
            return;
        }
    }
}

// A point of the run kept aside: its state and the timeline's keys.
struct Aside {
    Snapshot state;
    std::vector<ScriptKey> keys;
};
std::unique_ptr<Aside> aside;  // where the run goes on from at the next frame

void put_aside(Aside& a) {
    save_snapshot(a.state);
    a.keys = timeline_keys();
}

void take_back(Aside& a) {
    restore_snapshot(a.state);
    set_timeline_keys(std::move(a.keys));
}

void take_up_aside() {
    take_back(*aside);
    aside.reset();
    refresh();
    ph.present();
}

// On the title or in the closing wait the game is not between frames, and
// its own way out of the wait is still to run: the point a load or a
// rewind comes to is set aside, the game's state put back, and the run
// goes on from that point once the game has left the wait.
bool go_on_after(bool (*act)()) {
    auto here = std::make_unique<Aside>();
    put_aside(*here);
    if (!act()) return false;  // nothing changed
    aside = std::make_unique<Aside>();
    put_aside(*aside);
    take_back(*here);
    go_on_between_frames(take_up_aside);
    return true;
}

// On the title and in the closing wait: what can be done there.
void waiting_actions(bool closing) {
    const ActionInput in = ph.poll();
    if (in.pressed[static_cast<int>(Action::Help)] % 2) helpShown = !helpShown;
    if (in.pressed[static_cast<int>(Action::Timer)] % 2) timerShown = !timerShown;
    if (opts.assists && opts.fromColumn < 0 && in.pressed[static_cast<int>(Action::Quickload)] > 0 && go_on_after(quickload)) {
        if (!closing && keys_waiting() == 0) push_key(Key{' ', 0});  // a key ends the title
        return;
    }
    // Back from the closing text to a point between frames, where the frame loop goes on.
    if (closing && opts.assists && in.held[static_cast<int>(Action::Rewind)] && go_on_after(rewind_once)) return;
    refresh();
}

void on_frame_begin() {
    frame_actions();
    if (opts.assists) rewind_note_point(rewinds);
    refresh();
}

void on_key_read() {
    if (sessionState.onTitle && !rerunning()) waiting_actions(false);
}

void on_key_wait() {
    if (closingText && !rerunning()) waiting_actions(true);
}

void on_tone(int16 frequency, int ticks) {
    if (opts.assists && !rerunning()) rewind_note_tone(rewinds, frequency, ticks);
}

void on_program_ending() { facts.end = closingText; }

}  // namespace

void begin_player(const PlayerOptions& options, const WindowHost& host) {
    opts = options;
    ph = host;
    facts = RunFacts{};
    facts.speed = options.speed;
    facts.watched = options.watched;
    facts.fromColumn = options.fromColumn;
    rewind_clear(rewinds);
    paused = helpShown = false;
    timerShown = options.timer;
    rewindHeld = 0;
    message.clear();
    anythingShown = false;
    aside.reset();
    observers.watch(Watcher::Player, Observer{.frame_begin = on_frame_begin,
                                              .program_ending = on_program_ending,
                                              .key_read = on_key_read,
                                              .tone_queued = on_tone,
                                              .key_wait = on_key_wait});
    start_levels_at_column(options.fromColumn);
}

void end_player() {
    observers.watch(Watcher::Player, Observer{});
    aside.reset();
    rewind_clear(rewinds);
}

RunFacts player_facts() {
    RunFacts f = facts;
    f.frames = sessionState.frame;
    f.end = closingText ? closingText : facts.end;
    f.data = DataName{opts.data, opts.level};
    return f;
}

std::string player_recording() { return recording_header(player_facts()) + key_script_text(timeline_keys()); }

std::vector<std::string> help_lines(const Bindings& b) {
    const int help = static_cast<int>(Action::Help);
    std::vector<std::string> lines{"keys / pad" + (b.keys[help].empty() ? std::string() : " (" + key_label(b.keys[help][0]) + " hides)"), ""};
    for (int a = 0; a < kActionCount; ++a) {
        std::string l = action_name(static_cast<Action>(a));
        l.resize(10, ' ');
        l += key_list(b.keys[a], false);
        if (!b.pads[a].empty()) l += " / " + key_list(b.pads[a], true);
        if (l.size() > 38) l = l.substr(0, 36) + "..";
        lines.push_back(l);
    }
    return lines;
}

