// Saves in slots, loads that can be undone once, rewind, restarting the
// level and screenshots: everything that moves the run to another point or
// keeps a picture of it.
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "os/os.h"
#include "player/png_file.h"
#include "player/player_room.h"
#include "player/save_file.h"
#include "run/run_files.h"
#include "run/snapshot_io.h"
#include "run/timeline.h"

namespace {

constexpr long kRewindFaster = 70, kRewindFastest = 140;  // frames held before 2x, 4x
constexpr long kHeldToUndo = 70;  // steps held where a load left the game, then back to before it

std::string slot_path(int slot) {
    if (room.opts.savePath.empty() || slot == 1) return room.opts.savePath;
    return room.opts.savePath + "-" + std::to_string(slot);
}

std::string slot_says(const std::string& text) { return "slot " + std::to_string(room.slot) + ": " + text; }

// The save in a slot, or the words for why there is none.
bool read_slot(int slot, SaveGame& s, std::string& why) {
    std::string bytes;
    const os::Read got = os::read_file(slot_path(slot), kSaveMaxBytes, bytes);
    if (got.error) {
        const bool none = got.kind == os::Kind::Missing && got.error == ENOENT;
        why = none ? save_problem_text(SaveProblem::Missing)
              : got.error == EFBIG ? save_problem_text(SaveProblem::TooBig)
                                   : "save not read: " + read_refusal(got, kSaveMaxBytes);
        return false;
    }
    const SaveProblem problem = read_save(bytes, room.opts.data, s);
    if (problem != SaveProblem::None) why = save_problem_text(problem);
    return problem == SaveProblem::None;
}

// Back between frames from a point that is not (the closing text's): the
// frame before it, else the level's start.
void to_a_point_between_frames() {
    if (!closingText) return;
    if (rewind_step(room.rewinds, 1)) room.facts.rewound = true;
    else restart_level();
}

}  // namespace

void after_restore() {
    machine.toneCount = 0;  // their times are another clock's
    if (room.ph.silence) room.ph.silence();
    if (room.ph.drop_keys) room.ph.drop_keys();
}

void hold_sound() {
    machine.toneCount = 0;  // the queue starts anew when the game goes on
    if (room.ph.silence) room.ph.silence();
}

void quicksave() {
    SaveGame s;
    s.data = room.opts.data;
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
    if (write_user_file(slot_path(room.slot), save_bytes(s), error)) say(slot_says((room.opts.levelName.empty() ? "" : room.opts.levelName + " ") + "saved " + format_timer(s.frame)));
    else say("cannot save: " + os::error_text(error));
}

// The save's keys are played from the title on: the game goes on from
// where they lead, or as it was when they do not lead where the save says.
bool quickload() {
    SaveGame s;
    std::string why;
    if (!read_slot(room.slot, s, why)) {
        say(slot_says(why));
        return false;
    }
    auto before = std::make_unique<LoadUndo>();
    save_snapshot(before->state);
    before->keys = timeline_keys();
    before->facts = room.facts;
    before->from = room.where;
    const long frame = s.frame;
    if (const SaveProblem problem = play_save(std::move(s)); problem != SaveProblem::None) {
        say(slot_says(save_problem_text(problem)));
        return false;
    }
    before->rewinds = std::move(room.rewinds);
    room.undo = std::move(before);
    after_restore();
    rewind_clear(room.rewinds);
    room.rewindHeld = 0;
    room.facts.quickloaded = true;
    say(slot_says("loaded " + format_timer(frame)));
    return true;
}

bool undo_load() {
    if (!room.undo) return false;
    const std::unique_ptr<LoadUndo> u = std::move(room.undo);
    if (u->from == Where::Title) return restart_level();  // the title itself cannot come back: the level's start
    restore_snapshot(u->state);
    set_timeline_keys(u->keys);
    room.rewinds = std::move(u->rewinds);
    room.facts = u->facts;
    to_a_point_between_frames();
    after_restore();
    room.rewindHeld = room.heldAtLoad = 0;
    say("back to before the load");
    return true;
}

bool restart_level() {
    room.undo.reset();
    rewind_clear(room.rewinds);
    room.facts = RunFacts{};
    room.facts.speed = room.opts.speed;
    room.paused = room.heldAway = false;
    ScriptKey start;  // the title left at once
    start.key = Key{' ', 0};
    play_from_start({start}, 0);
    after_restore();
    say("the level from the start");
    return true;
}

bool rewind_once() {
    ++room.rewindHeld;
    const long frames = room.rewindHeld > kRewindFastest ? 4 : room.rewindHeld > kRewindFaster ? 2 : 1;
    std::vector<RewindTone> passed;
    if (!rewind_step(room.rewinds, frames, &passed)) {
        // Where a load left the game, held on a second more, it goes on to before the load.
        if (room.undo && ++room.heldAtLoad >= kHeldToUndo) return undo_load();  // within the caller's move_run
        if (room.undo) say("where the load left the game: hold on to undo the load");
        else if (room.message.empty()) say("as far back as it goes");
        return false;
    }
    room.heldAtLoad = 0;
    room.facts.rewound = true;
    after_restore();
    for (const RewindTone& t : passed) room.ph.tone(t.frequency, t.ticks);
    return true;
}

std::string slot_note(int slot) {
    SaveGame s;
    std::string why;
    if (!read_slot(slot, s, why)) return why;
    return "saved at " + format_timer(s.frame);
}

void take_screenshot() {
    if (!machine.graphicsMode) {
        say("no picture yet");
        return;
    }
    char stamp[32] = "now";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* t = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", t);
    const std::string folder = os::pictures_folder();
    std::string path = os::join_path(folder, std::string("zeltrona-") + stamp + ".png");
    for (int n = 2; os::kind_of(path) != os::Kind::Missing && n < 100; ++n)
        path = os::join_path(folder, std::string("zeltrona-") + stamp + "-" + std::to_string(n) + ".png");
    std::uint8_t colours[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) colours[i][c] = eight_bits(machine.palette[i][c]);
    const bool fourThree = !room.opts.window.squarePixels;
    const std::string png = indexed_png(&machine.screen[0][0], kScreenW, kScreenH, colours, 256, fourThree ? 6 : 0, 5);
    int error = 0;
    if (!write_user_file(path, png, error)) {
        say("no screenshot: " + os::error_text(error));
        return;
    }
    std::fprintf(stderr, "zeltrona: screenshot %s\n", shown(path, kShownPath).c_str());
    const std::size_t slash = folder.find_last_of('/');
    say("screenshot in " + (slash == std::string::npos ? folder : folder.substr(slash + 1)));
}
