// A pack played as the window and the page play it, headless with a window
// table of the test's own: level after level on a fresh machine, the timer
// naming the level, the recording marked by level, the levels won kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "player/level_wins.h"
#include "player/pack_play.h"
#include "run/run_state.h"
#include "tests/support/scratch.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Builds two-level packs from the shipped game files in a scratch folder, plays them through
// play_pack_levels with scripted keys, and checks the ends, the texts and the wins kept. The
// window is the global table windowHost, filled here with functions that do nothing or remember
// what was shown; one test swaps in a pair that answers the end screen. Before playing, a test
// resets the run, takes the virtual host and fills the table, and afterwards it puts an empty
// table back.
std::string cornerShown;

// No input comes from the window, so the keys of a run are those of the replay script.
ActionInput poll() { return {}; }
void show(const std::vector<OverlayLine>&, const std::string& corner) { cornerShown = corner; }
void nothing() {}
void no_tone(int16, int) {}
double no_time() { return 0; }

// Assigns the whole table at once, so no function set by an earlier test stays in it. A test that
// wants its own poll or show must set them after this call.
void use_test_window() {
    WindowHost h;
    h.poll = poll;
    h.show = show;
    h.present = nothing;
    h.wait_frame = nothing;
    h.wait_a_while = nothing;
    h.tone = no_tone;
    h.silence = nothing;
    h.drop_keys = nothing;
    h.seconds = no_time;
    windowHost = h;
}

void report(const FatalError& e) { ADD_FAILURE() << e.message << ": " << e.detail; }

// Copies the two files that make a level its own; the rest is found at the pack's top. The target
// must be new, because copy_file throws when the file is already there.
void copy_level(const std::string& to) {
    fs::create_directories(to);
    for (const char* f : {"1.pln", "1.obj"}) fs::copy_file(std::string(ZD_GAME_DIR) + "/" + f, to + "/" + f);
}

TEST(PackPlay, GoesLevelByLevelAndKeepsWhatWasWon) {
    Scratch s;
    const std::string dir = s.path("p");
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before open_pack reads them.
    for (const auto& [name, bytes] : files_of(ZD_GAME_DIR)) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    copy_level(dir + "/again");
    std::ofstream(dir + "/pack.txt") << "name: Twice\nauthor: t\nlicence: CC0-1.0\nlevel: . Once\nlevel: again Twice\n";
    Pack pack;
    ASSERT_EQ(open_pack(dir, pack), "");
    const std::string win = read_file(ZD_DATA_SRC "/win.keys");
    // The same winning keys serve both levels, since both hold the same files. The second marker
    // starts a line of its own because the script ends in a newline.
    const LevelScripts keys = split_level_script("#level 1\n" + win + "#level 2\n" + win);
    ASSERT_EQ(keys.error, "");

    reset_run();
    use_virtual_host();
    use_test_window();
    PackPlay play;
    play.pack = &pack;
    play.first = 1;
    play.last = 2;
    play.replay = &keys;
    play.player.assists = false;
    play.player.timer = true;
    play.winsPath = s.path("state/won");
    play.report = report;
    PackPlayed played;
    play_pack_levels(play, played);

    EXPECT_EQ(played.status, 0);
    ASSERT_EQ(played.ends.size(), 2u);
    EXPECT_STREQ(played.ends[1].end, "well done");
    EXPECT_EQ(played.ends[1].frames, 2050);
    // A search from the end that may start no later than position 0 is a test for a prefix. The
    // corner is overwritten at each show, so this is the text of the last level played.
    EXPECT_EQ(cornerShown.rfind("level 2 ", 0), 0u) << cornerShown;
    // Times are frames at 70 a second: 2050 / 70 gives 29.29 and 4100 / 70 gives 58.57. The pack's
    // time comes from the summed frames; adding the two rounded times would give 58.58.
    EXPECT_EQ(pack_played_text(play, played),
              "level 1 \"Once\": well done in 0:29.29, 2050 frames\nlevel 2 \"Twice\": well done in 0:29.29, 2050 frames\n"
              "pack \"Twice\" done in 0:58.57, 4100 frames\n");
    // The recording replays each level's keys, and names each level's data.
    const LevelScripts back = split_level_script(played.recording);
    ASSERT_EQ(back.error, "");
    ASSERT_TRUE(back.marked);
    for (int level = 1; level <= 2; ++level) {
        // Inside this loop the name played means one level's recorded keys and hides the result of
        // the whole pack.
        const std::vector<ScriptKey>& played = level_keys(back, level).keys;
        ASSERT_EQ(played.size(), level_keys(keys, level).keys.size() + 1) << "the title's space and the script's keys";
        EXPECT_EQ(played.back().frame, level_keys(keys, level).keys.back().frame);
        EXPECT_EQ(level_keys(back, level).data.level, level);
        EXPECT_EQ(level_keys(back, level).data.fingerprint, pack_levels(pack, "")[level - 1].fingerprint);
    }
    // Both levels hold the same files: one level won, remembered once.
    const std::vector<LevelChoice> levels = pack_levels(pack, play.winsPath);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_TRUE(levels[0].won && levels[1].won);
    EXPECT_EQ(levels[1].title, "Twice");
    EXPECT_EQ(lines_of(read_file(play.winsPath)).size(), 1u);
    windowHost = WindowHost{};
}

// The screen after the end, answered by the test: the next level goes on
// to it, quitting ends the pack there even after a "well done".
std::vector<std::vector<Nav>> endAnswers;
std::vector<std::string> endTitles;
// Passes the turn between the two functions below: see_the_end sets it when an end screen is
// drawn, and answer_the_end clears it, so one draw gets one answer.
bool endShown = false;
ActionInput answer_the_end() {
    ActionInput in;
    if (!endShown) return in;
    endShown = false;
    if (endAnswers.empty()) {  // an end not asked for: out of it, for the count to say so
        ++in.nav[static_cast<int>(Nav::Back)];
        return in;
    }
    // An answer goes out in a single poll as counts, without the order of its presses: Down, Down,
    // Accept becomes 2 for Down and 1 for Accept.
    for (Nav n : endAnswers.front()) ++in.nav[static_cast<int>(n)];
    endAnswers.erase(endAnswers.begin());
    return in;
}
void see_the_end(const std::vector<OverlayLine>& lines, const std::string&) {
    if (lines.empty() || lines[0].text.find("well done in") == std::string::npos) return;
    endShown = true;
    // Each draw of an end screen adds a title, so the count equals the number of levels played
    // when every screen is answered at its first draw.
    endTitles.push_back(lines[0].text);
}

TEST(PackPlay, AfterTheEndThePlayerChoosesTheNextLevelOrQuits) {
    Scratch s;
    const std::string dir = s.path("p");
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files_of(ZD_GAME_DIR)) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    copy_level(dir + "/again");
    std::ofstream(dir + "/pack.txt") << "name: Twice\nauthor: t\nlicence: CC0-1.0\nlevel: . Once\nlevel: again Twice\n";
    Pack pack;
    ASSERT_EQ(open_pack(dir, pack), "");
    const std::string win = read_file(ZD_DATA_SRC "/win.keys");
    const LevelScripts keys = split_level_script("#level 1\n" + win + "#level 2\n" + win);
    const struct {
        const char* name;
        // After level 1, two Downs reach quit and one reaches the next level. After level 2 there
        // is no next level to offer, so the same single Down now lands on quit.
        std::vector<std::vector<Nav>> answers;  // at each end: play again, next level, quit
        std::size_t levels;
    } cases[] = {
        {"quit after the first", {{Nav::Down, Nav::Down, Nav::Accept}}, 1},
        {"the next level, then quit", {{Nav::Down, Nav::Accept}, {Nav::Down, Nav::Accept}}, 2},
    };
    for (const auto& c : cases) {
        reset_run();
        use_virtual_host();
        use_test_window();
        windowHost.poll = answer_the_end;
        windowHost.show = see_the_end;
        endAnswers = c.answers;
        endTitles.clear();
        endShown = false;
        PackPlay play;
        play.pack = &pack;
        play.last = 2;
        play.replay = &keys;
        play.player.assists = false;
        play.player.endScreen = true;
        play.report = report;
        PackPlayed played;
        play_pack_levels(play, played);
        EXPECT_EQ(played.status, 0) << c.name;
        EXPECT_EQ(played.ends.size(), c.levels) << c.name;
        EXPECT_EQ(endTitles.size(), c.levels) << c.name;
        // An answer left over would mean that an expected end screen never came.
        EXPECT_TRUE(endAnswers.empty()) << c.name;
        windowHost = WindowHost{};
    }
}

TEST(PackPlay, AGameOverEndsThePack) {
    Scratch s;
    const std::string dir = s.path("p");
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files_of(ZD_GAME_DIR)) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    copy_level(dir + "/again");
    std::ofstream(dir + "/pack.txt") << "name: Twice\nauthor: t\nlicence: CC0-1.0\nlevel: . Once\nlevel: again Twice\n";
    Pack pack;
    ASSERT_EQ(open_pack(dir, pack), "");
    // Level 2 has no keys because it must not be reached: esc at frame 2 ends level 1, and the
    // pack with it.
    const LevelScripts keys = split_level_script("#level 1\n0 space\n2 esc\n");
    reset_run();
    use_virtual_host();
    use_test_window();
    PackPlay play;
    play.pack = &pack;
    play.last = 2;
    play.replay = &keys;
    play.player.assists = false;
    play.report = report;
    PackPlayed played;
    play_pack_levels(play, played);
    ASSERT_EQ(played.ends.size(), 1u);
    EXPECT_STREQ(played.ends[0].end, "game over");
    // The pack's line follows the level's line, hence back(). Two frames are 2 / 70 of a second,
    // 0.0286, shown as 0:00.03.
    EXPECT_EQ(lines_of(pack_played_text(play, played)).back(), "pack \"Twice\": game over at level 1 in 0:00.03, 2 frames");
    windowHost = WindowHost{};
}

}  // namespace
