// Whole games on the shipped data with the player's features, headless: a
// host of the test's own (player_harness.h) presses the winning script's
// keys as a player would, and quicksaves, quickloads, pauses and rewinds on
// the way. What is finally recorded must play to the same end on its own.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "player/player.h"
#include "player/rewind.h"
#include "player/save_file.h"
#include "run/game.h"
#include "run/run_state.h"
#include "run/snapshot_io.h"
#include "run/timeline.h"
#include "run/trace.h"
#include "player_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/test_support.h"

namespace {

// A named pipe at `path`, where the system keeps pipes in folders.
#ifdef _WIN32
constexpr bool kPipesInFolders = false;
// Does nothing, so that the tests compile on Windows; they look at kPipesInFolders before they
// count on a pipe.
void make_pipe(const std::string&) {}
#else
constexpr bool kPipesInFolders = true;
// A failed ASSERT leaves only this function, not the test that called it, but the test is marked
// as failed.
void make_pipe(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
#endif


// The plain case for the others: an empty plan, so only the winning script's keys and the one that
// leaves the title go in. Its 2050 frames and "well done" are what later tests expect to come back
// to after their detours.
TEST_F(PlayerRun, PlainGameRecordsWhatItPlayedUnassisted) {
    const Played p = play(options, Plan{});
    EXPECT_EQ(p.status, 0);
    ASSERT_TRUE(p.facts.end);
    EXPECT_STREQ(p.facts.end, "well done");
    EXPECT_EQ(p.facts.frames, 2050);
    // The recording opens with comment lines that say how the run was played and how it ended; the
    // script's keys follow in the same text.
    EXPECT_NE(p.recording.find("# run: unassisted\n# time: well done in 0:29.29, 2050 frames\n"), std::string::npos)
        << p.recording.substr(0, 300);
    // The recording names the game files it belongs to by their fingerprint, read back here
    // through the parser.
    EXPECT_EQ(parse_key_script(p.recording).data, (DataName{options.data, 1})) << p.recording.substr(0, 300);
    EXPECT_EQ(trace_of(p.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, AHoldWhileUnfocusedIsAPauseAndTheRunAssisted) {
    Plan p;
    // One look at which the window says it held the game. The keys and frames stay those of the
    // winning game, yet the hold gives the player time, so the run is marked as assisted.
    p.heldAway = {900};
    const Played played = play(options, p);
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_TRUE(played.facts.paused);
    EXPECT_TRUE(assisted(played.facts));
    EXPECT_NE(played.recording.find("# run: assisted (pause)\n"), std::string::npos) << played.recording.substr(0, 300);
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, QuickloadAndRewindCutTheKeysTheyWentBackOver) {
    Plan p;
    p.presses[500] = {Action::Quicksave};
    // Off the winning path for a while: keys that change the game.
    for (long look = 520; look < 700; look += 9) p.strayKeys[look] = {Key{0, kScanLeft}, Key{0, kScanUp}};
    // The load takes the state back and also cuts the keys recorded since the save. Without that
    // cut the strays from look 520 on would be in the recording and lead it elsewhere.
    p.presses[720] = {Action::Quickload};  // back to frame 500
    for (long look = 1500; look < 1600; look += 7) p.strayKeys[look] = {Key{0, kScanLeft}};
    // That makes 70 + 140 + 240 = 450 frames. By look 1600 the game is near frame 1380 and the
    // second strays began near frame 1280, so the rewind ends well before the first of them.
    p.holdRewind[1600] = 200;  // back past the stray keys: 70 at 1x, 70 at 2x, 60 at 4x
    const Played played = play(options, p);
    EXPECT_EQ(played.status, 0);
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_TRUE(played.facts.quickloaded);
    EXPECT_TRUE(played.facts.rewound);
    // Going back by load or rewind is not a pause, although the game stands still while the rewind
    // is held.
    EXPECT_FALSE(played.facts.paused);
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_NE(played.recording.find("# run: assisted (quickload, rewind)\n# time: well done in 0:29.29, 2050 frames\n"),
              std::string::npos)
        << played.recording.substr(0, 300);
    // The stray keys are gone: what was finally played is the winning game.
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, AStrayKeptIsRecordedAndReplaysToTheSameEnd) {
    Plan p;
    // Two keys at every fifth look from 300 to 415. These are meant to stay in part, so the game
    // is no longer the winning one.
    for (long look = 300; look < 420; look += 5) p.strayKeys[look] = {Key{0, kScanLeft}, Key{0, kScanRight}};
    // 30 looks at one frame each, from frame 399 back to 369: the strays before that remain in the
    // recording.
    p.holdRewind[400] = 30;  // back over some of them only
    p.presses[900] = {Action::Pause};  // on, and off a few looks later
    p.presses[905] = {Action::Pause};
    const Played played = play(options, p);
    EXPECT_TRUE(played.facts.rewound);
    EXPECT_TRUE(played.facts.paused);
    const std::vector<std::string> replayed = trace_of(played.recording);
    ASSERT_FALSE(replayed.empty());
    // The strays kept may lead to any end or to none, so the replay is held to what this game's
    // facts say and not to "well done".
    const std::string end = played.facts.end ? played.facts.end : "";
    // The replay's last trace line must carry the frame at which the game stopped.
    EXPECT_NE(replayed.back().find("\"frame\":" + std::to_string(played.facts.frames) + ","), std::string::npos)
        << replayed.back().substr(0, 80);
    if (!end.empty()) {
        EXPECT_NE(replayed.back().find("\"end\":\"" + end + "\""), std::string::npos);
    }
}

TEST_F(PlayerRun, ASaveLoadsExactlyInANewRun) {
    Plan save;
    save.presses[800] = {Action::Quicksave};
    // Both games use the fixture's save path, so the next one finds this save.
    play(options, save);  // look 800 is between frames 799 and 800
    // A new run loads it on its first frame and goes on from there.
    Plan load;
    // Look 0 is the title's, so look 1 is the first one in the game.
    load.presses[1] = {Action::Quickload};
    // Static, so that the lambdas below can use it without capturing anything.
    static std::vector<std::pair<long, std::string>> seen;
    seen.clear();
    const Played loaded = play(options, load, [] {
        observers.watch(Watcher::Probe, Observer{.frame_end = [] {
                            seen.emplace_back(sessionState.frame, trace_object(sessionState.frame, nullptr));
                        }});
    });
    EXPECT_EQ(lastMessage.rfind("slot 1: loaded ", 0), 0u) << lastMessage;
    ASSERT_TRUE(loaded.facts.end);
    EXPECT_STREQ(loaded.facts.end, "well done");
    EXPECT_TRUE(loaded.facts.quickloaded);
    const std::vector<std::string> winningTrace = trace_of(read_file(ZD_DATA_SRC "/win.keys"));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().first, 800) << "the first frame after the load";
    // Each state after the load is held to the winning trace at the same frame, so a field of the
    // trace that the save did not bring back shows at the first frame it touches.
    for (const auto& [frame, state] : seen) ASSERT_EQ(state, winningTrace[frame]) << "frame " << frame;  // line F is frame F
    // The game has 2050 frames, but the last one ends it before the watcher is called, so frame
    // 2049 is the last seen.
    EXPECT_EQ(seen.back().first, 2049);
    // The save's keys become the recording's: it plays from the title to the end.
    EXPECT_EQ(trace_of(loaded.recording), winningTrace);
}

TEST_F(PlayerRun, ASaveOfAnotherBuildLoadsByPlayingItsKeys) {
    Plan save;
    save.presses[800] = {Action::Quicksave};
    play(options, save);
    SaveGame s;
    // Read into a SaveGame and written back after the change, so the file is well formed and only
    // its content differs.
    ASSERT_EQ(read_save(read_file(options.savePath), options.data, s), SaveProblem::None);
    // One changed bit makes the layout another one. The snapshot is then of no use, and the text
    // put in its place would show if it were read all the same; the keys are the only way to the
    // saved frame.
    s.layout ^= 1;  // another build's
    s.snapshot = "laid out otherwise";
    std::ofstream(options.savePath, std::ios::binary) << save_bytes(s);
    Plan load;
    load.presses[40] = {Action::Quickload};
    const Played loaded = play(options, load);
    // Look 800 saved frame 799, so the time shown must be that of 799 although the state was
    // reached by playing.
    EXPECT_EQ(lastMessage, "slot 1: loaded " + format_timer(799));
    ASSERT_TRUE(loaded.facts.end);
    EXPECT_STREQ(loaded.facts.end, "well done");
    EXPECT_EQ(loaded.facts.frames, 2050);
    EXPECT_EQ(trace_of(loaded.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, ASaveThatCannotBeWrittenSaysWhyAndTheGameGoesOn) {
    // A plain file stands where the save's folder would have to be, so the folder cannot be made
    // and the system's own reason ends up in the message.
    write_text(scratch.path("in-the-way"), "a file where the folder would be\n");
    options.savePath = scratch.path("in-the-way/quicksave");
    Plan p;
    p.presses[300] = {Action::Quicksave};
    const Played played = play(options, p);
    EXPECT_EQ(lastMessage, "cannot save: Not a directory");
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_FALSE(assisted(played.facts));  // a save alone is no help
}

TEST_F(PlayerRun, ASaveOntoANamedPipeIsRefusedAndTheGameGoesOn) {
    // Made here because the pipe has to stand in the folder before the game's first save would
    // create it.
    std::filesystem::create_directories(scratch.path("state/zeltrona"));
    if (!kPipesInFolders) GTEST_SKIP() << "no named pipe stands in a folder on Windows";
    make_pipe(options.savePath);  // no reader: an open would wait for ever
    Plan p;
    p.presses[300] = {Action::Quicksave};
    // The save must look at what stands at the path before opening it, or this call would not
    // return.
    const Played played = play(options, p);
    EXPECT_EQ(lastMessage, "cannot save: not a regular file");
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
}

TEST_F(PlayerRun, AReplayTakesNoSavesAndNoRewinds) {
    // Stands for a replay being watched: host keys that would change its course are refused, for
    // saves and for the rewind alike.
    options.assists = false;
    Plan p;
    p.presses[300] = {Action::Quicksave};
    p.holdRewind[600] = 20;
    const Played played = play(options, p);
    EXPECT_EQ(lastMessage, "not in a replay");
    EXPECT_FALSE(std::filesystem::exists(options.savePath));
    EXPECT_FALSE(played.facts.rewound);
    // The refused rewind holds nothing up, so the game takes its usual number of frames.
    EXPECT_EQ(played.facts.frames, 2050);
}

TEST_F(PlayerRun, FromAColumnTakesNoSavesAndItsRecordingSaysWhere) {
    options.fromColumn = 30;
    Plan p;
    p.presses[300] = {Action::Quicksave};
    // The load is tried as well as the save; both are refused with the same message.
    p.presses[400] = {Action::Quickload};
    static int startColumn;
    // Set anew for each run of the test; if the first frame did not begin, -1 would remain and
    // fail the check.
    startColumn = -1;
    const Played played = play(options, p, [] {
        observers.watch(Watcher::Probe, Observer{.frame_begin = [] {
                            // Read at the start of frame 1, before the keys can move the player
                            // away from the column.
                            if (sessionState.frame == 1) startColumn = game.playerCol;  // as the first frame begins
                        }});
    });
    EXPECT_EQ(startColumn, 30);
    EXPECT_EQ(lastMessage, "no saves with --from");
    EXPECT_FALSE(std::filesystem::exists(options.savePath));
    // Starting further on counts as help, even with no other used.
    EXPECT_TRUE(assisted(played.facts));
    // The column is part of the recording, as its keys would lead elsewhere from the usual start.
    EXPECT_EQ(parse_key_script(played.recording).fromColumn, 30) << played.recording.substr(0, 300);
}

// Where a save's keys lead, played as a quickload plays them.
std::unique_ptr<Snapshot> state_of(const SaveGame& s) {
    // Sets up a run as play() does but without player or window, so that nothing else has a hand
    // in the state.
    std::filesystem::current_path(ZD_GAME_DIR);
    reset_run();
    use_virtual_host();
    SessionOptions session;
    begin_session(session);
    // The snapshot holds the timeline too, so one must be running while the keys are played and
    // the state is taken.
    begin_timeline();
    auto state = std::make_unique<Snapshot>();
    // An EXPECT, since an ASSERT can only be used in a function that returns nothing.
    EXPECT_EQ(play_save(s), SaveProblem::None);
    save_snapshot(*state);
    end_timeline();
    end_session();
    return state;
}

// Every frame's trace object, and around the load the whole state.
struct Watched {
    std::vector<std::string> trace;
    // By frame, a hash in place of the whole state, which keeps 201 states small and still shows
    // any difference.
    std::map<long, std::uint64_t> state;
    // Compares both members, so one == tells whether two games went alike.
    bool operator==(const Watched&) const = default;
};
Watched watched;

void watch_frame() {
    const long frame = sessionState.frame;
    watched.trace.push_back(trace_object(frame, nullptr));
    // The load comes at look 1000, so this covers about a hundred frames on either side of it,
    // among them any damage that shows only later.
    if (frame >= 900 && frame <= 1100) {
        auto now = std::make_unique<Snapshot>();
        save_snapshot(*now);
        watched.state[frame] = fnv1a64(snapshot_bytes(*now));
    }
}

void watch_frames() {
    // Cleared before each game, since trace lines are added at the end of the list. Passed to
    // play() as `before`, so the watcher is in place from the first frame.
    watched = {};
    observers.watch(Watcher::Probe, Observer{.frame_end = watch_frame});
}

std::string hex16(std::uint64_t v) {
    char text[20];
    // Sixteen digits with leading zeros, so the checksum line has one length for every value; the
    // cast fits the format whichever type std::uint64_t is.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// A save's text with its checksum made anew, as one crafted would be.
std::string rechecked(const std::string& body) { return body + "check " + hex16(fnv1a64(body)) + "\n"; }

// Spoils one good save in many ways and loads each in a game of its own. For each it asks for the
// right message, and that the game goes on exactly as it would have without the load. A spoiled
// checksum is the plain case; most of the others carry a correct one, so the checks behind it must
// find the fault.
TEST_F(PlayerRun, ABadSaveSaysSoAndTheGameGoesOnAsItWas) {
    // A good save to spoil, and the state its keys lead to.
    Plan save;
    save.presses[300] = {Action::Quicksave};
    play(options, save);
    const std::string good = read_file(options.savePath);
    SaveGame saved;
    ASSERT_EQ(read_save(good, options.data, saved), SaveProblem::None);
    const std::unique_ptr<Snapshot> at = state_of(saved);
    // Checked before anything is spoiled: were the good save's keys to lead elsewhere, the
    // refusals below would prove nothing.
    ASSERT_EQ(snapshot_bytes(*at), saved.snapshot) << "the keys lead where the save says";

    // The + 1 steps over the line break, so both places point at the first letter of their line.
    // Searching from the break keeps out the same word inside a line.
    const std::size_t keysAt = good.find("\nkeys ") + 1, snapshotAt = good.find("\nsnapshot ") + 1;
    // Searched from the end, since the snapshot's bytes may hold the same letters.
    const std::size_t checkAt = good.rfind("check ");
    const std::string body = good.substr(0, checkAt);
    // Leaves the first n bytes. The first line, "zeltrona save 1" with its break, is 16 bytes
    // long, so 14 cuts off the version and 16 leaves just that line.
    auto cut = [&](std::size_t n) { return good.substr(0, n); };
    auto flipped = [&](std::size_t i) {
        std::string bytes = good;
        // Changes one bit and leaves the length, so only the checksum can tell.
        bytes[i] ^= 0x20;
        return bytes;
    };
    // Changes the first place that matches and makes the checksum anew, so the reader of the
    // fields has to refuse it. Putting "keys 9" for "keys " sets a 9 before the length: 120 would
    // become 9120, past the end of the file.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = body;
        const std::size_t i = text.find(from);
        EXPECT_NE(i, std::string::npos) << from;
        return rechecked(text.replace(i, from.size(), to));
    };
    // Changes the save as a struct and writes it out again, for contents that are well formed but
    // wrong.
    auto crafted = [&](const std::function<void(SaveGame&)>& change) {
        SaveGame s = saved;
        change(s);
        return save_bytes(s);
    };
    // A snapshot no keys lead to, with a correct checksum: the fields that
    // crashed the game when the snapshot was read into it.
    auto state = [&](const std::function<void(Snapshot&)>& change) {
        // Starts from the true state and changes a single field, so each case shows that this one
        // field is noticed. The keys stay good, and the refusal comes from the snapshot not being
        // the state they lead to.
        auto s = std::make_unique<Snapshot>(*at);
        change(*s);
        return crafted([&](SaveGame& g) { g.snapshot = snapshot_bytes(*s); });
    };
    const std::string damaged = save_problem_text(SaveProblem::Damaged);
    // The frame's line as it stands in the file, for the cases that put another number in its
    // place.
    const std::string frame = "frame " + std::to_string(saved.frame) + "\n";
    // Read to a bound, and only a file: nothing that never ends or waits.
    const std::map<std::string, std::function<void(const std::string& path)>> specials = {
        {"a named pipe", [](const std::string& path) { make_pipe(path); }},
        {"a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"past the bound",
         [](const std::string& path) {
             write_text(path, "zeltrona save 1\n");
             // 17 MiB, one more than a save may have, behind a first line that is in order; the
             // refusal must come from the size.
             std::filesystem::resize_file(path, 17u << 20);  // sparse: no disk
         }},
    };
    const struct {
        const char* name;
        // An empty string is a file with nothing in it, which is a case of its own and differs
        // from no file.
        std::optional<std::string> bytes;  // none: no file, or one of the specials by its name
        std::string message;
    } cases[] = {
        {"missing", std::nullopt, "no saved game yet"},
        {"a named pipe", std::nullopt, "save not read: a named pipe, not a file"},
        {"a device", std::nullopt, "save not read: a device, not a file"},
        {"a folder", std::nullopt, "save not read: a folder, not a file"},
        {"past the bound", std::nullopt, "the save file is over 16 MiB"},
        {"foreign", "not a save at all\n", "the save file is not a saved game"},
        {"other data", crafted([](SaveGame& s) { s.data ^= 1; }), "the saved game is of other game files"},
        {"another build's format", rechecked("zeltrona save 2\n" + body.substr(16)), "the saved game is of another build"},
        {"empty", "", damaged},
        {"cut to 5 bytes", cut(5), damaged},
        {"cut to 14 bytes", cut(14), damaged},
        {"cut to the first line", cut(16), damaged},
        {"cut to the header", cut(keysAt), damaged},
        {"cut in the keys", cut(keysAt + 20), damaged},
        {"cut before the snapshot", cut(snapshotAt), damaged},
        {"cut in the snapshot", cut(snapshotAt + 1000), damaged},
        {"cut before the checksum", cut(checkAt), damaged},
        {"cut by its last byte", cut(good.size() - 1), damaged},
        {"flipped in the data line", flipped(20), damaged},
        {"flipped in the keys", flipped(keysAt + 12), damaged},
        {"flipped in the snapshot", flipped(snapshotAt + 5000), damaged},
        {"flipped in the checksum", flipped(checkAt + 8), damaged},
        {"a garbled version", rechecked("zeltrona save x\n" + body.substr(16)), damaged},
        {"a keys length past the end", edited("keys ", "keys 9"), damaged},
        {"a snapshot length past the end", edited("snapshot ", "snapshot 1"), damaged},
        {"a bad key line", edited("0 space\n", "0 space\nbogus\n"), damaged},
        {"a frame of letters", edited(frame, "frame 12x\n"), damaged},
        {"the largest frame there is", crafted([](SaveGame& s) { s.frame = std::numeric_limits<long>::max(); }),
         "the saved game is over 4 hours of play"},
        {"a frame past the bound", crafted([](SaveGame& s) { s.frame = kSaveFramesMax + 1; }),
         "the saved game is over 4 hours of play"},
        {"a frame of 30 digits", edited(frame, "frame " + std::string(30, '9') + "\n"), "the saved game is over 4 hours of play"},
        {"another build's snapshot and the largest frame",
         crafted([](SaveGame& s) {
             // With another layout the keys would have to be played up to the frame given, so the
             // bound on frames must be checked before that starts.
             s.layout ^= 1;
             s.snapshot = "laid out otherwise";
             s.frame = std::numeric_limits<long>::max();  // 2^31 - 1 where long has 32 bits (Windows)
         }),
         "the saved game is over 4 hours of play"},
        {"more keys than the bound",
         crafted([](SaveGame& s) { s.keys.assign(kSaveKeysMax + 1, ScriptKey{1, Key{'x', 0}, 0}); }),
         "the saved game has over 1008000 keys"},
        {"over 16 MiB", crafted([](SaveGame& s) { s.snapshot.assign(kSaveMaxBytes, 'x'); }), "the save file is over 16 MiB"},
        {"the most it may claim, and keys that lead elsewhere",
         crafted([](SaveGame& s) {
             // Just within the bound, so it is not refused for its length. The one key left does
             // not lead to the snapshot, and the load must find that out by playing.
             s.frame = kSaveFramesMax;
             s.keys.resize(1);
         }),
         damaged},
        {"no key to leave the title", crafted([](SaveGame& s) { s.keys.erase(s.keys.begin()); }), damaged},
        {"a key gone", crafted([](SaveGame& s) { s.keys.pop_back(); }), damaged},
        {"a key after the save's frame", crafted([](SaveGame& s) { s.keys.push_back(ScriptKey{s.frame + 5, Key{0, kScanLeft}, 0}); }),
         damaged},
        {"keys that end the game first",
         crafted([](SaveGame& s) { s.keys.insert(s.keys.begin() + 1, ScriptKey{5, Key{kEscChar, 0}, 0}); }), damaged},
        {"a later frame", crafted([](SaveGame& s) { s.frame += 200; }), damaged},
        {"an earlier frame", crafted([](SaveGame& s) { s.frame -= 200; }), damaged},
        {"playerCol 30000", state([](Snapshot& s) { s.game.playerCol = 30000; }), damaged},
        {"playerRow -1", state([](Snapshot& s) { s.game.playerRow = -1; }), damaged},
        {"the key buffer's head", state([](Snapshot& s) { s.machine.keyHead = 99; }), damaged},
        {"the key buffer's count", state([](Snapshot& s) { s.machine.keyCount = 16; }), damaged},
        {"liftLast", state([](Snapshot& s) { s.game.liftLast = 30000; }), damaged},
        {"walkerLast", state([](Snapshot& s) { s.game.walkerLast = -2; }), damaged},
        {"the lift cursor", state([](Snapshot& s) { s.liftState.liftCursor = 99; }), damaged},
        {"the walker cursor", state([](Snapshot& s) { s.walkerState.walkerCursor = 99; }), damaged},
        {"the star cursor", state([](Snapshot& s) { s.starfield.starCursor = 999; }), damaged},
        {"a lift's column", state([](Snapshot& s) { s.game.lifts[0].col = 30000; }), damaged},
        {"a lift's row", state([](Snapshot& s) { s.game.lifts[9].row = -7; }), damaged},
        {"a walker's column", state([](Snapshot& s) { s.game.walkers[0].col = -1; }), damaged},
        {"a walker's row", state([](Snapshot& s) { s.game.walkers[9].row = 99; }), damaged},
        {"lives", state([](Snapshot& s) { s.game.lives = -1; }), damaged},
        {"a tile", state([](Snapshot& s) { s.game.tileLayer[3][3] = 9999; }), damaged},
        {"an object", state([](Snapshot& s) { s.game.objectLayer[0][0] = 99; }), damaged},
        {"the last key", state([](Snapshot& s) { s.player.lastKey.assign(1000, 'x'); }), damaged},
        {"the frame count", state([](Snapshot& s) { s.sessionState.frame = 30000; }), damaged},
        {"the timeline's length", state([](Snapshot& s) { s.timeline.keys = 99999; }), damaged},
        {"a pixel", state([](Snapshot& s) { s.machine.screen[0][0] ^= 1; }), damaged},
        {"the view cache", state([](Snapshot& s) { s.viewCache.lastTile[0][0] = 9999; }), damaged},
        {"the pulse", state([](Snapshot& s) { s.pulse.pulseLevel = 999; }), damaged},
        {"the random state", state([](Snapshot& s) { s.machine.randomState ^= 1; }), damaged},
        {"a closing text", state([](Snapshot& s) { s.closingText = "well done"; }), damaged},
    };
    // The game as it goes without a load, to hold each refused one to.
    Plan load;
    // The game to compare with presses the same key at the same look, but finds no save; the games
    // then differ only in what the load met.
    load.presses[1000] = {Action::Quickload};
    std::filesystem::remove(options.savePath);
    play(options, load, watch_frames);
    const Watched asItWas = watched;
    // One line for each frame but the last, which ends the game before the watcher is called.
    ASSERT_EQ(asItWas.trace.size(), 2049u);
    ASSERT_FALSE(asItWas.state.empty());
    for (const auto& c : cases) {
        // These two cannot be made on Windows; the other cases still run there.
        if (!kPipesInFolders && (c.name == std::string("a named pipe") || c.name == std::string("a device"))) continue;
        // Takes away what the last case left, be it a file, a pipe, an empty folder or the link
        // itself. Left in place, the link would send the next case's bytes to the device.
        std::filesystem::remove(options.savePath);
        if (c.bytes) write_text(options.savePath, *c.bytes);
        else if (specials.count(c.name)) specials.at(c.name)(options.savePath);
        const Played p = play(options, load, watch_frames);
        // The messages begin with the slot, so one text serves whichever slot was asked.
        EXPECT_EQ(lastMessage, "slot 1: " + c.message) << c.name;
        EXPECT_FALSE(p.facts.quickloaded) << c.name;
        ASSERT_TRUE(p.facts.end) << c.name;
        EXPECT_STREQ(p.facts.end, "well done") << c.name;
        EXPECT_EQ(p.facts.frames, 2050) << c.name;
        // Stricter than the same end: every frame's trace and the whole state around the load must
        // match, so a refused load may leave no trace in the game, not even in the random state or
        // the key buffer.
        EXPECT_TRUE(watched == asItWas) << c.name << ": the game went on otherwise";
    }
    // Comes after the loop, so the rest has been checked before the test is reported as skipped.
    if (!kPipesInFolders) GTEST_SKIP() << "a named pipe and a device as the save: neither stands in a folder on Windows";
}

TEST_F(PlayerRun, RewindStepsBackFrameByFrameToTheStateOfThatFrame) {
    // The rewind buffer alone: play to frame 1500, step back one frame at a
    // time and compare with the state the game had then.
    const std::vector<std::string> winningTrace = trace_of(read_file(ZD_DATA_SRC "/win.keys"));
    Plan p;
    // 70 looks at one frame and 30 at two, which is 130 frames back.
    p.holdRewind[1500] = 100;
    shownStates.clear();
    watchPresents = true;
    const Played played = play(options, p);
    watchPresents = false;
    // One state is shown for each look held, at either speed.
    ASSERT_EQ(shownStates.size(), 100u);
    long expected = 1499;  // look 1500 is between frames 1499 and 1500
    for (std::size_t i = 0; i < shownStates.size(); ++i) {
        // From 1499 the first step shows frame 1498, the 70th shows 1429, and the last of the
        // faster ones 1369.
        expected -= i < 70 ? 1 : 2;
        EXPECT_EQ(shownStates[i].first, expected) << "step " << i;
        // The state shown must be the one the game had on its way forward, not only carry the
        // right frame number.
        EXPECT_EQ(shownStates[i].second, winningTrace[shownStates[i].first]) << "frame " << shownStates[i].first;
    }
    // It went back over the winning keys only, and played them again.
    ASSERT_TRUE(played.facts.end);
    EXPECT_EQ(played.facts.frames, 2050);
}

TEST_F(PlayerRun, RewindAtItsFastestReachesBackAMinuteAndNoFurther) {
    // A game longer than the rewind's minute: off the start ledge, then to
    // and fro on the ground, no life lost.
    std::string walk;
    // Ten steps right, at frames 10 to 64.
    for (int f = 10; f < 70; f += 6) walk += std::to_string(f) + " right\n";
    // Four left and four right in each round of eight, so the player comes back to where the round
    // began.
    const char* pattern[] = {"left", "left", "left", "right", "right", "right", "right", "left"};
    // Keys go on to the frame limit that play() and trace_of() set, so the walk lasts until the
    // limit stops it.
    for (int f = 70, n = 0; f <= 20000; f += 6) walk += std::to_string(f) + " " + pattern[n++ % 8] + "\n";
    // Takes the winning script's place for this test, so the window's side presses the walk's
    // keys; SetUp() loads the old one again for the next.
    winning = parse_key_script(walk);
    ASSERT_TRUE(winning.error.empty()) << winning.error;
    const std::vector<std::string> walkTrace = trace_of(walk);
    Plan p;
    // Without a limit this would be 70 + 140 + 4 * 1060 = 4450 frames, more than the game has
    // behind it, so the hold is sure to meet the end of the reach.
    p.holdRewind[4400] = 1200;  // 1x, 2x, then 4x, and on at the end of the reach
    shownStates.clear();
    watchPresents = true;
    const Played played = play(options, p);
    watchPresents = false;
    ASSERT_EQ(shownStates.size(), 1200u);
    // The frame the hold starts from, and from which the minute is counted back. The oldest frame
    // is then rounded down to a multiple of the keyframes' distance.
    const long from = 4399;  // look 4400 is between frames 4399 and 4400
    // The oldest keyframe kept: the last at or before a minute back.
    const long oldest = (from - RewindBuffer::kSpan) / RewindBuffer::kEvery * RewindBuffer::kEvery;
    long expected = from;
    for (std::size_t i = 0; i < shownStates.size(); ++i) {
        // After 140 steps this is 4399 - 210 = 4189, and from there it falls by 4 a step. Once it
        // meets the oldest keyframe it stays there, and each further look shows that frame again.
        expected = std::max(expected - (i < 70 ? 1 : i < 140 ? 2 : 4), oldest);
        // An ASSERT, so that one wrong step does not bring on a failure for each of the many after
        // it.
        ASSERT_EQ(shownStates[i].first, expected) << "step " << i;
        ASSERT_EQ(shownStates[i].second, walkTrace[expected]) << "frame " << expected;
    }
    EXPECT_EQ(lastMessage, "as far back as it goes");
    // Let go, the game goes on from there with the same keys: the same game.
    EXPECT_EQ(played.status, 0);
    EXPECT_TRUE(played.facts.rewound);
    // The keys cut by the rewind were pressed again at the same frames, so the recording as a
    // whole is the walk.
    EXPECT_EQ(trace_of(played.recording), walkTrace);
}

TEST_F(PlayerRun, QuickloadOnTheTitleGoesStraightToTheSavedGame) {
    Plan save;
    save.presses[800] = {Action::Quicksave};
    play(options, save);
    Plan load;
    // At this same look poll() also pushes the key that leaves the title; the load must still lead
    // to the saved game and not to a new one.
    load.presses[0] = {Action::Quickload};  // the title's first look
    const Played loaded = play(options, load);
    EXPECT_EQ(lastMessage.rfind("slot 1: loaded ", 0), 0u) << lastMessage;
    ASSERT_TRUE(loaded.facts.end);
    EXPECT_STREQ(loaded.facts.end, "well done");
    EXPECT_EQ(loaded.facts.frames, 2050);
    // The title was left by the load, yet the recording must play from the title on its own, with
    // the save's keys at its start.
    EXPECT_EQ(trace_of(loaded.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, RewindingOutOfGameOverPlaysOnAndTheEndGoesFromTheRecording) {
    Plan p;
    // Goes in as a frame begins, along with the winning keys. It is tied to its look, so it does
    // not come again when that frame is played a second time.
    p.strayKeys[1000] = {Key{kEscChar, 0}};  // the game ends in the next frame
    // Five frames back is enough to pass the frame with the Esc key, which cuts that key from the
    // recording.
    p.holdRewind[1002] = 5;                  // in the closing wait
    // Without looks in the closing wait the hold would find nobody asking, and the game would stay
    // over.
    const Played played = play(options, p, looks_in_the_closing_wait);
    EXPECT_TRUE(played.facts.rewound);
    ASSERT_TRUE(played.facts.end);
    // The first end was the Esc key's; the facts must tell of the end reached afterwards, and the
    // recording must hold no sign of the first.
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, QuickloadOutOfGameOverGoesOnFromTheSave) {
    Plan save;
    save.presses[500] = {Action::Quicksave};
    // The same fixture keeps the path, so the save made here is the one loaded after the second
    // game's end.
    play(options, save);
    Plan p;
    p.strayKeys[1000] = {Key{kEscChar, 0}};  // the game ends in the next frame
    // The load must bring the game back from being over: it goes on from the save near frame 500,
    // and the Esc key pressed long after it is cut.
    p.presses[1002] = {Action::Quickload};   // in the closing wait
    const Played played = play(options, p, looks_in_the_closing_wait);
    EXPECT_EQ(lastMessage.rfind("slot 1: loaded ", 0), 0u) << lastMessage;
    // The load stays in the facts, though the game played in the end is the winning one key for
    // key.
    EXPECT_TRUE(played.facts.quickloaded);
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

}  // namespace
