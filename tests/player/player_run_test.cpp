// Whole games on the shipped data with the player's features, headless: a
// host of the test's own presses the winning script's keys as a player
// would, and quicksaves, quickloads, pauses and rewinds on the way. What is
// finally recorded must play to the same end on its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "player/player.h"
#include "player/save_file.h"
#include "run/game.h"
#include "run/run_state.h"
#include "run/snapshot_io.h"
#include "run/timeline.h"
#include "run/trace.h"
#include "tests/support/scratch.h"
#include "tests/support/test_support.h"

namespace {

// The test's window: at each look it gives the winning keys of the next
// frame (as a player pressing them) and whatever the plan says for this look.
struct Plan {
    std::map<long, std::vector<Action>> presses;   // by look number
    std::map<long, long> holdRewind;                // from look, for so many looks
    std::map<long, std::vector<Key>> strayKeys;      // by look number: keys off the winning path
};

KeyScript winning;
Plan plan;
long looks = 0;
std::string lastMessage;
std::map<long, std::string> stateAt;  // the winning timeline's state after each frame

void push_winning_keys() {
    const long next = sessionState.frame + 1;
    for (const ScriptKey& k : winning.keys)
        if (k.frame == next || (next == 1 && k.frame == 0)) push_key(k.key);
}

PlayerInput poll() {
    PlayerInput in;
    const long look = looks++;
    if (getenv("ZD_DEBUG_LOOKS")) std::fprintf(stderr, "look %ld frame %ld title %d\n", look, sessionState.frame, sessionState.onTitle);
    // The title's first look: a key to leave it.
    if (sessionState.onTitle && sessionState.titlePolls == 0) push_key(Key{' ', 0});
    if (plan.presses.count(look))
        for (Action a : plan.presses[look]) ++in.pressed[static_cast<int>(a)];
    for (const auto& [from, count] : plan.holdRewind)
        if (look >= from && look < from + count) in.held[static_cast<int>(Action::Rewind)] = true;
    return in;
}

void show(const std::vector<TextLine>& lines, const std::string&) {
    for (const TextLine& l : lines)
        if (l.row == 23) lastMessage = l.text;
}

// After each step of a rewind, the state it showed.
std::vector<std::pair<long, std::string>> shownStates;
bool watchPresents = false;
void present() {
    if (watchPresents) shownStates.emplace_back(sessionState.frame, trace_object(sessionState.frame, nullptr));
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

double fake_seconds() { return looks * 0.0143; }
void nothing() {}
void no_tone(int16, int) {}

PlayerHost test_host() {
    PlayerHost h;
    h.poll = poll;
    h.show = show;
    h.present = present;
    h.wait_frame = nothing;
    h.wait_a_while = nothing;
    h.tone = no_tone;
    h.silence = nothing;
    h.drop_keys = nothing;
    h.seconds = fake_seconds;
    return h;
}

// The session's frame_begin runs inside the player's, so the keys of the
// next frame go in after the player looked: as the window's flush, between frames.
Observers playerObservers;
void frame_begin_with_keys() {
    // Keys first, as the window flushes them before anyone looks.
    if (!rerunning()) push_winning_keys();
    playerObservers.frame_begin();
}

struct Played {
    int status = -1;
    RunFacts facts;
    std::string recording;
    std::vector<std::string> strays;
};

Played play(const PlayerOptions& options, const Plan& p, std::function<void()> before = {}) {
    std::filesystem::current_path(ZD_GAME_DIR);
    reset_run();
    use_virtual_host();
    plan = p;
    looks = 0;
    lastMessage.clear();
    SessionOptions session;
    session.frameLimit = 20000;
    begin_session(session);
    begin_timeline();
    begin_player(options, test_host());
    playerObservers = observers;
    observers.frame_begin = frame_begin_with_keys;
    // Stray keys at their looks, pushed as the player's own.
    static Observers around;
    around = observers;
    observers.frame_begin = [] {
        const long look = looks;
        if (!rerunning() && plan.strayKeys.count(look))
            for (Key k : plan.strayKeys[look]) push_key(k);
        around.frame_begin();
    };
    if (before) before();
    Played out;
    out.status = play_run(report_fatal_to_stderr);
    out.facts = player_facts();
    out.recording = player_recording();
    end_player();
    end_timeline();
    end_session();
    return out;
}

// The trace of a key script played headless, line by line.
std::vector<std::string> trace_of(const std::string& script) {
    std::filesystem::current_path(ZD_GAME_DIR);
    const KeyScript keys = parse_key_script(script);
    EXPECT_TRUE(keys.error.empty()) << keys.error;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* trace = open_memstream(&text, &size);
    reset_run();
    use_virtual_host();
    SessionOptions session;
    session.replay = &keys;
    session.frameLimit = 20000;
    session.trace = trace;
    begin_session(session);
    run_program(report_fatal_to_stderr);
    end_session();
    std::fclose(trace);
    const std::vector<std::string> lines = lines_of(std::string(text, size));
    std::free(text);
    return lines;
}

class PlayerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        winning = load_key_script(ZD_DATA_SRC "/win.keys");
        ASSERT_TRUE(winning.error.empty());
        options.savePath = scratch.path("state/zeltrona/quicksave");
        options.data = data_fingerprint(ZD_GAME_DIR);
    }
    void TearDown() override { std::filesystem::current_path("/"); }
    Scratch scratch;
    PlayerOptions options;
};

TEST_F(PlayerRun, PlainGameRecordsWhatItPlayedUnassisted) {
    const Played p = play(options, Plan{});
    EXPECT_EQ(p.status, 0);
    ASSERT_TRUE(p.facts.end);
    EXPECT_STREQ(p.facts.end, "well done");
    EXPECT_EQ(p.facts.frames, 2050);
    EXPECT_NE(p.recording.find("# run: unassisted\n# time: well done in 0:29.29, 2050 frames\n"), std::string::npos)
        << p.recording.substr(0, 300);
    EXPECT_EQ(trace_of(p.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, QuickloadAndRewindCutTheKeysTheyWentBackOver) {
    Plan p;
    p.presses[500] = {Action::Quicksave};
    // Off the winning path for a while: keys that change the game.
    for (long look = 520; look < 700; look += 9) p.strayKeys[look] = {Key{0, kScanLeft}, Key{0, kScanUp}};
    p.presses[720] = {Action::Quickload};  // back to frame 500
    for (long look = 1500; look < 1600; look += 7) p.strayKeys[look] = {Key{0, kScanLeft}};
    p.holdRewind[1600] = 200;  // back past the stray keys: 70 at 1x, 70 at 2x, 60 at 4x
    const Played played = play(options, p);
    EXPECT_EQ(played.status, 0);
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_TRUE(played.facts.quickloaded);
    EXPECT_TRUE(played.facts.rewound);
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
    for (long look = 300; look < 420; look += 5) p.strayKeys[look] = {Key{0, kScanLeft}, Key{0, kScanRight}};
    p.holdRewind[400] = 30;  // back over some of them only
    p.presses[900] = {Action::Pause};  // on, and off a few looks later
    p.presses[905] = {Action::Pause};
    const Played played = play(options, p);
    EXPECT_TRUE(played.facts.rewound);
    EXPECT_TRUE(played.facts.paused);
    const std::vector<std::string> replayed = trace_of(played.recording);
    ASSERT_FALSE(replayed.empty());
    const std::string end = played.facts.end ? played.facts.end : "";
    EXPECT_NE(replayed.back().find("\"frame\":" + std::to_string(played.facts.frames) + ","), std::string::npos)
        << replayed.back().substr(0, 80);
    if (!end.empty()) {
        EXPECT_NE(replayed.back().find("\"end\":\"" + end + "\""), std::string::npos);
    }
}

TEST_F(PlayerRun, ASaveLoadsExactlyInANewRun) {
    Plan save;
    save.presses[800] = {Action::Quicksave};
    play(options, save);  // look 800 is between frames 799 and 800
    // A new run loads it on its first frame and goes on from there.
    Plan load;
    load.presses[1] = {Action::Quickload};
    static std::vector<std::pair<long, std::string>> seen;
    seen.clear();
    const Played loaded = play(options, load, [] {
        static Observers under;
        under = observers;
        observers.frame_end = [] {
            seen.emplace_back(sessionState.frame, trace_object(sessionState.frame, nullptr));
            if (under.frame_end) under.frame_end();
        };
    });
    EXPECT_EQ(lastMessage.rfind("loaded the game saved at", 0), 0u) << lastMessage;
    ASSERT_TRUE(loaded.facts.end);
    EXPECT_STREQ(loaded.facts.end, "well done");
    EXPECT_TRUE(loaded.facts.quickloaded);
    const std::vector<std::string> winningTrace = trace_of(read_file(ZD_DATA_SRC "/win.keys"));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().first, 800) << "the first frame after the load";
    for (const auto& [frame, state] : seen) ASSERT_EQ(state, winningTrace[frame]) << "frame " << frame;  // line F is frame F
    EXPECT_EQ(seen.back().first, 2049);
    // The save's keys become the recording's: it plays from the title to the end.
    EXPECT_EQ(trace_of(loaded.recording), winningTrace);
}

TEST_F(PlayerRun, ASaveOfAnotherBuildLoadsByPlayingItsKeys) {
    Plan save;
    save.presses[800] = {Action::Quicksave};
    play(options, save);
    SaveGame s;
    ASSERT_EQ(read_save(read_file(options.savePath), options.data, snapshot_layout(), s), SaveProblem::None);
    s.layout ^= 1;  // another build's
    s.snapshot = "laid out otherwise";
    std::ofstream(options.savePath, std::ios::binary) << save_bytes(s);
    Plan load;
    load.presses[40] = {Action::Quickload};
    const Played loaded = play(options, load);
    EXPECT_EQ(lastMessage, "loaded the game saved at " + format_timer(799));
    ASSERT_TRUE(loaded.facts.end);
    EXPECT_STREQ(loaded.facts.end, "well done");
    EXPECT_EQ(loaded.facts.frames, 2050);
    EXPECT_EQ(trace_of(loaded.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, ASaveThatCannotBeWrittenSaysWhyAndTheGameGoesOn) {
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
    std::filesystem::create_directories(scratch.path("state/zeltrona"));
    ASSERT_EQ(::mkfifo(options.savePath.c_str(), 0600), 0);  // no reader: an open would wait for ever
    Plan p;
    p.presses[300] = {Action::Quicksave};
    const Played played = play(options, p);
    EXPECT_EQ(lastMessage, "cannot save: not a regular file");
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
}

TEST_F(PlayerRun, AReplayTakesNoSavesAndNoRewinds) {
    options.assists = false;
    Plan p;
    p.presses[300] = {Action::Quicksave};
    p.holdRewind[600] = 20;
    const Played played = play(options, p);
    EXPECT_EQ(lastMessage, "not in a replay");
    EXPECT_FALSE(std::filesystem::exists(options.savePath));
    EXPECT_FALSE(played.facts.rewound);
    EXPECT_EQ(played.facts.frames, 2050);
}

TEST_F(PlayerRun, ABadSaveSaysSoAndTheGameGoesOnAsItWas) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* message;
    } cases[] = {
        {"missing", [](const std::string&) {}, "no saved game yet"},
        {"foreign", [](const std::string& path) { write_text(path, "not a save at all\n"); }, "the save file is not a saved game"},
        {"damaged",
         [](const std::string& path) {
             std::string bytes = read_file(path + ".good");
             bytes[bytes.size() / 3] ^= 0x20;
             write_text(path, bytes);
         },
         "the saved game is damaged"},
        {"other data",
         [](const std::string& path) {
             SaveGame s;
             ASSERT_EQ(read_save(read_file(path + ".good"), data_fingerprint(ZD_GAME_DIR), snapshot_layout(), s),
                       SaveProblem::None);
             s.data ^= 1;
             write_text(path, save_bytes(s));
         },
         "the saved game is of other game files"},
        // Read to a bound, and only a file: nothing that never ends or waits.
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "save not read: a named pipe, not a file"},
        {"a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "save not read: a device, not a file"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "save not read: a folder, not a file"},
        {"past the bound",
         [](const std::string& path) {
             write_text(path, "zeltrona save 1\n");
             std::filesystem::resize_file(path, 17u << 20);  // sparse: no disk
         },
         "save not read: longer than 16 MiB"},
    };
    // A good save to spoil.
    Plan save;
    save.presses[300] = {Action::Quicksave};
    play(options, save);
    std::filesystem::rename(options.savePath, options.savePath + ".good");
    for (const auto& c : cases) {
        std::filesystem::remove(options.savePath);
        c.make(options.savePath);
        Plan load;
        load.presses[1000] = {Action::Quickload};
        const Played p = play(options, load);
        EXPECT_EQ(lastMessage, c.message) << c.name;
        EXPECT_FALSE(p.facts.quickloaded) << c.name;
        ASSERT_TRUE(p.facts.end) << c.name;
        EXPECT_STREQ(p.facts.end, "well done") << c.name;
        EXPECT_EQ(p.facts.frames, 2050) << c.name;
    }
}

TEST_F(PlayerRun, RewindStepsBackFrameByFrameToTheStateOfThatFrame) {
    // The rewind buffer alone: play to frame 1500, step back one frame at a
    // time and compare with the state the game had then.
    const std::vector<std::string> winningTrace = trace_of(read_file(ZD_DATA_SRC "/win.keys"));
    Plan p;
    p.holdRewind[1500] = 100;
    shownStates.clear();
    watchPresents = true;
    const Played played = play(options, p);
    watchPresents = false;
    ASSERT_EQ(shownStates.size(), 100u);
    long expected = 1499;  // look 1500 is between frames 1499 and 1500
    for (std::size_t i = 0; i < shownStates.size(); ++i) {
        expected -= i < 70 ? 1 : 2;
        EXPECT_EQ(shownStates[i].first, expected) << "step " << i;
        EXPECT_EQ(shownStates[i].second, winningTrace[shownStates[i].first]) << "frame " << shownStates[i].first;
    }
    // It went back over the winning keys only, and played them again.
    ASSERT_TRUE(played.facts.end);
    EXPECT_EQ(played.facts.frames, 2050);
}

TEST_F(PlayerRun, QuickloadOnTheTitleGoesStraightToTheSavedGame) {
    Plan save;
    save.presses[800] = {Action::Quicksave};
    play(options, save);
    Plan load;
    load.presses[0] = {Action::Quickload};  // the title's first look
    const Played loaded = play(options, load);
    EXPECT_EQ(lastMessage.rfind("loaded the game saved at", 0), 0u) << lastMessage;
    ASSERT_TRUE(loaded.facts.end);
    EXPECT_STREQ(loaded.facts.end, "well done");
    EXPECT_EQ(loaded.facts.frames, 2050);
    EXPECT_EQ(trace_of(loaded.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, RewindingOutOfGameOverPlaysOnAndTheEndGoesFromTheRecording) {
    Plan p;
    p.strayKeys[1000] = {Key{kEscChar, 0}};  // the game ends in the next frame
    p.holdRewind[1002] = 5;                  // in the closing wait
    const Played played = play(options, p, [] {
        // The closing wait, as the window's: the player looks while it lasts.
        host.wait_key_down = [](double) {
            for (int i = 0; i < 20; ++i) player_while_waiting();
        };
    });
    EXPECT_TRUE(played.facts.rewound);
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

}  // namespace
