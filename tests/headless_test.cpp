/*
 * Tests the key script parser, whole headless runs and the layer hash. The Headless fixture lays
 * out a small level with pictures and a two-note tune, and its run helper resets the game before
 * each run. The tests steer a run through HeadlessOptions and judge it by its status, its stderr
 * and the trace, tone and picture files it leaves. One test plays a game through host callbacks
 * instead, then replays the recorded keys headless and expects the same trace.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/headless.h"
#include "run/key_script.h"
#include "run/session.h"
#include "run/timeline.h"
#include "run/trace.h"
#include "tests/support/test_support.h"

namespace {

// Arrow keys are checked by scan code, written as the character of the same value: 'M' is right,
// 'H' up and 'P' down. The text also mixes in a CRLF ending, a blank line and several keys on one
// frame, all of which must be accepted.
TEST(KeyScript, ParsesNamesCharactersAndComments) {
    const KeyScript s = parse_key_script("# a comment\n\n0 space\n3 right\r\n3 up\n7 esc\n9 q\n9 enter\n12 down\n12 left\n");
    ASSERT_TRUE(s.error.empty()) << s.error;
    ASSERT_EQ(s.keys.size(), 8u);
    EXPECT_EQ(s.keys[1].frame, 3);
    EXPECT_EQ(s.keys[1].key.scan, 'M');
    EXPECT_EQ(s.keys[2].key.scan, 'H');
    EXPECT_EQ(s.keys[3].key.code, 27);
    EXPECT_EQ(s.keys[4].key.code, 'q');
    EXPECT_EQ(s.keys[5].key.code, 13);
    EXPECT_EQ(s.keys[6].key.scan, 'P');
    EXPECT_EQ(key_name(s.keys[7].key), "left");
}

TEST(KeyScript, AByteOrderMarkFirstIsSkipped) {
    // The mark is a literal of its own because a hex escape takes every hex digit after it, so
    // "\xBF0" would swallow the frame number. 1000000000 is the largest frame accepted; one more
    // is refused in the next test.
    for (const char* text : {"\xEF\xBB\xBF" "0 space\n1000000000 up\n", "\xEF\xBB\xBF" "# made in an editor\n0 space\n1000000000 up\n"}) {
        const KeyScript s = parse_key_script(text);
        ASSERT_TRUE(s.error.empty()) << s.error;
        ASSERT_EQ(s.keys.size(), 2u);
        EXPECT_EQ(s.keys[0].key.code, ' ');
        EXPECT_EQ(s.keys[1].frame, 1000000000);
    }
}

TEST(KeyScript, MalformedLinesAreNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Among these are a frame that goes back (5, then 4), a missing space, a negative frame, and a
    // byte order mark that is not at the start of the text.
    for (const Case c : {Case{"5 up\nfoo\n", "line 2:"}, Case{"5\n", "line 1:"}, Case{"5 jump\n", "line 1:"},
                         Case{"5 up\n4 up\n", "line 2:"}, Case{"-1 up\n", "line 1:"}, Case{"5 ab\n", "line 1:"},
                         Case{"5up\n", "line 1:"}, Case{"1 \x7f\n", "line 1:"},
                         Case{"1000000001 up\n", "line 1: frame number too large"},
                         Case{"0 space\n\xEF\xBB\xBF" "1 up\n", "line 2:"}}) {
        const KeyScript s = parse_key_script(c.text);
        EXPECT_EQ(s.error.substr(0, std::string(c.error).size()), c.error) << c.text << " -> " << s.error;
        // Holds even where an earlier line was good, as in "5 up" before "foo".
        EXPECT_TRUE(s.keys.empty());
    }
}

class Headless : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        reset_run();
        write_level(dir, {{"", "", "...$", "....W", "L.", ".>..H.L.$...........................W", "######.#B#",
                           "", "############"},
                          {"12", "", "", "", "", "", "", "", "3333"}});
        write_pictures(dir);
        write_tune(dir, {440, 523});
    }
    // Resetting here as well as in SetUp lets one test run the game several times, each from the
    // same start, while the files in the folder stay.
    int run(HeadlessOptions o) {
        reset_run();
        return run_headless(o);
    }
};

TEST_F(Headless, WritesATraceObjectPerFrameAndStopsAtTheLimit) {
    HeadlessOptions o;
    o.frames = 50;
    o.trace = dir.path() + "/trace.jsonl";
    EXPECT_EQ(run(o), 0);
    const auto lines = lines_of(read_file(o.trace));
    // Frame 0 has a line of its own, so 50 frames give 51. Stopping at the limit is not an ending,
    // hence no "end" in the last one.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0].substr(0, 10), "{\"frame\":0");
    EXPECT_NE(lines[0].find("\"lives\":10"), std::string::npos);
    EXPECT_NE(lines[50].find("\"frame\":50,"), std::string::npos);
    EXPECT_EQ(lines[50].find("\"end\""), std::string::npos);
}

TEST_F(Headless, AnEndingAddsItsLastObject) {
    dir.write("keys", "0 x\n3 right\n5 esc\n");
    HeadlessOptions o;
    o.keys = dir.path() + "/keys";
    o.trace = dir.path() + "/trace.jsonl";
    o.screens = dir.path() + "/screens";
    o.screenAt = {0, 1, 4};
    EXPECT_EQ(run(o), 0);
    const auto lines = lines_of(read_file(o.trace));
    ASSERT_EQ(lines.size(), 6u);  // frame 0, frames 1..4, and the end inside frame 5
    EXPECT_NE(lines.back().find("\"frame\":5,"), std::string::npos);
    EXPECT_NE(lines.back().find("\"end\":\"game over\""), std::string::npos);
    // Index 3 is frame 3, the very frame the right key is scripted for.
    EXPECT_NE(lines[3].find("\"player\":[2,5]"), std::string::npos);
    for (const char* name : {"000000.pgm", "000001.pgm", "000004.pgm", "end.pgm"}) {
        const std::string pgm = read_file(o.screens + "/" + name);
        // The header takes 3 + 8 + 4 = 15 bytes, and 320 x 200 pixels of one byte each make 64000.
        EXPECT_EQ(pgm.size(), 15u + 64000) << name;
        EXPECT_EQ(pgm.substr(0, 15), "P5\n320 200\n255\n") << name;
    }
    // Frame 2 was played but is not in screenAt, so no picture of it may appear.
    EXPECT_TRUE(read_file(o.screens + "/000002.pgm").empty());
}

TEST_F(Headless, TraceAndTonesMatchTheirGoldenFiles) {
    dir.write("keys", "# walk right, jump, and take both prizes\n0 space\n2 right\n3 right\n4 right\n6 up\n60 right\n"
                      "61 right\n62 right\n90 up\n95 right\n200 right\n400 esc\n");
    HeadlessOptions o;
    o.keys = dir.path() + "/keys";
    // Well past the Esc at frame 400, so the run finishes by that key and not by the limit.
    o.frames = 600;
    o.trace = dir.path() + "/trace.jsonl";
    o.tones = dir.path() + "/tones.txt";
    o.screens = dir.path() + "/screens";
    o.screenAt = {0, 100};
    EXPECT_EQ(run(o), 0);
    std::string why;
    EXPECT_TRUE(golden_matches("walk.trace.jsonl", read_file(o.trace), &why)) << why;
    EXPECT_TRUE(golden_matches("walk.tones.txt", read_file(o.tones), &why)) << why;
    EXPECT_TRUE(golden_matches("walk.000100.pgm", read_file(o.screens + "/000100.pgm"), &why)) << why;
    EXPECT_TRUE(golden_matches("walk.end.pgm", read_file(o.screens + "/end.pgm"), &why)) << why;
}

TEST_F(Headless, ASameRunGivesTheSameFiles) {
    HeadlessOptions o;
    o.frames = 300;
    o.trace = dir.path() + "/a.jsonl";
    run(o);
    o.trace = dir.path() + "/b.jsonl";
    run(o);
    EXPECT_EQ(read_file(dir.path() + "/a.jsonl"), read_file(dir.path() + "/b.jsonl"));
}

TEST_F(Headless, FatalErrorsExitWithStatusOne) {
    // Named without a folder, so this relies on the fixture's folder being the current one.
    std::remove("1.obj");
    HeadlessOptions o;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(o), 1);
    const auto lines = lines_of(testing::internal::GetCapturedStderr());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "File not found");
    EXPECT_EQ(lines[1], "Hit any key to return to system");
}

TEST_F(Headless, ABadKeyScriptStopsBeforeAnythingRuns) {
    dir.write("keys", "1 up\n0 up\n");
    HeadlessOptions o;
    o.keys = dir.path() + "/keys";
    o.trace = dir.path() + "/trace.jsonl";
    testing::internal::CaptureStderr();
    // Status 2 sets a bad script apart from a fatal error in the game, which gives 1.
    EXPECT_EQ(run(o), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("line 2"), std::string::npos);
    EXPECT_TRUE(read_file(o.trace).empty());
}

TEST_F(Headless, ATitleKeyCanArriveAfterSomeNotes) {
    struct Case {
        const char* script;
        std::size_t titleTones;
    };
    // Each note makes 123 tones here, and a key set after n notes ends the tune once note n + 1
    // has sounded: a count of 2 gives 3 x 123, the third note being the tune come round again. A
    // script with no title key still leaves the title after one note, and of two title keys the
    // earlier decides.
    for (const Case c : {Case{"0 x\n", 123}, Case{"#after-notes 2\n0 x\n", 3 * 123}, Case{"5 right\n", 123},
                         Case{"#after-notes 1\n0 x\n#after-notes 4\n0 y\n", 2 * 123}}) {
        dir.write("keys", c.script);
        HeadlessOptions o;
        o.keys = dir.path() + "/keys";
        o.frames = 1;
        o.tones = dir.path() + "/tones.txt";
        EXPECT_EQ(run(o), 0) << c.script;
        std::size_t title = 0;
        // Searching backwards from position 0 can match only at the start, so this counts the
        // lines that begin with frame 0, the title's tones.
        for (const std::string& line : lines_of(read_file(o.tones))) title += line.rfind("0 ", 0) == 0;
        EXPECT_EQ(title, c.titleTones) << c.script;
    }
}

// A player at the keyboard, as the window host gives keys: each goes into
// the buffer as its frame begins, the title key in the middle of the tune.
struct PlayedKey {
    long frame;
    Key key;
};
// Frame 3 gets two keys at once, so the recording must keep both and their order. The Esc at 200
// comes before the limit of 250 frames.
const PlayedKey kPlayed[] = {{2, {0, kScanRight}}, {3, {0, kScanRight}}, {3, {0, kScanRight}},
                             {6, {0, kScanUp}},    {9, {0, kScanLeft}},  {40, {0, kScanRight}},
                             {41, {0, kScanRight}}, {120, {'q', 0}},     {200, {kEscChar, 0}}};
// Kept outside the test because the callback that counts it captures nothing.
int titleTones = 0;

TEST_F(Headless, ARecordedGameReplaysAsItWasPlayed) {
    const long frames = 250;
    std::FILE* trace = std::fopen((dir.path() + "/played.jsonl").c_str(), "wb");
    ASSERT_TRUE(trace);
    reset_run();
    use_virtual_host();
    titleTones = 0;
    host.tone_queued = [](int16, int, double) {
        // Two whole notes make 246 tones, so tone 286 falls 40 into the third. Testing for
        // equality pushes the key just once.
        if (++titleTones == 2 * 123 + 40) push_key(Key{' ', 0});  // in the third note
    };
    host.frame_begin = [] {
        // The session's frame still names the one before at this point, so adding 1 gives the
        // frame about to run.
        for (const PlayedKey& k : kPlayed)
            if (k.frame == sessionState.frame + 1) push_key(k.key);
    };
    SessionOptions session;
    session.trace = trace;
    session.frameLimit = frames;
    begin_session(session);
    begin_timeline();
    EXPECT_EQ(run_program(report_fatal_to_stderr), 0);
    dir.write("played.keys", key_script_text(timeline_keys()));
    end_timeline();
    end_session();
    // Closed before it is read back, or buffered lines could be missing from the played trace.
    std::fclose(trace);
    const std::string played = read_file(dir.path() + "/played.jsonl");
    // Makes sure the comparison below covers a real ending and not two runs both cut off by the
    // limit.
    ASSERT_NE(played.find("\"end\":\"game over\""), std::string::npos) << "the played game ends at its Esc";

    HeadlessOptions o;
    o.keys = dir.path() + "/played.keys";
    o.trace = dir.path() + "/replayed.jsonl";
    o.frames = frames;
    EXPECT_EQ(run(o), 0);
    const auto a = lines_of(played), b = lines_of(read_file(o.trace));
    // Equal lengths are required first, which also keeps b[i] in range in the loop.
    ASSERT_EQ(a.size(), b.size()) << "the replay ran another number of frames; recording:\n"
                                  << read_file(o.keys);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "the replay parts from the played game at trace line " << i << "; recording:\n"
                              << read_file(o.keys);
}

TEST(KeyScript, AfterNotesGoesOnlyWithTitleKeysInOrder) {
    // In turn: a count before a key of a later frame, a count that falls from 3 to 1, letters
    // stuck to the number, a count over the limit, and one too long for an integer.
    for (const char* bad : {"#after-notes 2\n5 x\n", "#after-notes 3\n0 x\n#after-notes 1\n0 y\n",
                            "#after-notes 2x\n0 x\n", "#after-notes 10001\n0 x\n",
                            "#after-notes 99999999999999999999999\n0 x\n"})
        EXPECT_FALSE(parse_key_script(bad).error.empty()) << bad;
    // Not followed by a number, it is a comment like any other.
    for (const char* comment : {"#after-notes\n0 x\n", "#after-notes -1\n0 x\n", "#after-notes are counted by the tune\n0 x\n",
                                "#after-notes \xce\xf5" "fter-notes 99999999999999999999999\n0 x\n", "#after-notes3\n0 x\n"}) {
        const KeyScript c = parse_key_script(comment);
        ASSERT_TRUE(c.error.empty()) << comment << ": " << c.error;
        ASSERT_EQ(c.keys.size(), 1u) << comment;
        EXPECT_EQ(c.keys[0].afterNotes, 0) << comment;
    }
    const KeyScript s = parse_key_script("#after-notes 3\n0 x\n0 y\n#just a comment\n4 up\n");
    ASSERT_TRUE(s.error.empty()) << s.error;
    // One count holds for the title keys that follow it, so both get 3, and the plain comment
    // after them is skipped.
    EXPECT_EQ(s.keys[0].afterNotes, 3);
    EXPECT_EQ(s.keys[1].afterNotes, 3);
}

TEST(LayerHash, IsFnv1aOverCellsColumnByColumn) {
    // Hashes worked out apart from the game: FNV-1a over each cell's two
    // bytes, low byte first, column 0 rows 0 to 8 first.
    struct Case {
        const char* what;
        int col, row;
        int16 value;
        std::uint32_t hash;
    };
    // The bytes of 0x0102 differ, so swapping them would change the hash. The same value at (0, 1)
    // and (1, 0) tells the walk's direction: column by column these are cells 1 and 9, row by row
    // they would not be.
    for (const Case& c : {Case{"all zero", 0, 0, 0, 3470203469u},
                          Case{"0x0102 at column 0, row 1", 0, 1, 0x0102, 3972422964u},
                          Case{"0x0102 at column 1, row 0", 1, 0, 0x0102, 697615732u},
                          Case{"-1 at column 200, row 8", 200, 8, -1, 2432177443u}}) {
        int16 layer[kMapCols][kMapRows] = {};
        layer[c.col][c.row] = c.value;
        EXPECT_EQ(layer_hash(layer), c.hash) << c.what;
    }
}

}  // namespace
