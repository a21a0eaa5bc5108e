/*
 * Checks which tones the sound code queues for effects and title tunes, and how bad input stops
 * it. Each case starts with fresh_run, plays a number and then looks at the tones recorded in
 * toneCalls. The tune tests first write a small tune file and usually queue a key, because a tune
 * repeats until it takes one. One note is 123 tones, three sweeps of 41, which is where the
 * expected counts come from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sound/effects.h"
#include "sound/title_tune.h"
#include "tests/support/test_support.h"

namespace {

TEST(Effects, EachSweepFallsToItsBaseAndClimbsBack) {
    struct Case {
        int n;
        int first, middle, last;
    };
    // The middle tone is 100 * n + 150 and the ends lie 20 above it: n = 2 gives 350 and 370. -1
    // and 325 are the outermost numbers that play.
    for (const Case c : {Case{2, 370, 350, 370}, Case{3, 470, 450, 470}, Case{5, 670, 650, 670},
                         Case{-1, 70, 50, 70}, Case{325, 32670, 32650, 32670}}) {
        fresh_run();
        play_effect(static_cast<int16>(c.n));
        // Stops the test here on a wrong count, since the lines below index into the list.
        ASSERT_EQ(toneCalls.size(), 21u) << c.n;
        EXPECT_EQ(toneCalls.front().frequency, c.first);
        EXPECT_EQ(toneCalls[10].frequency, c.middle);
        EXPECT_EQ(toneCalls.back().frequency, c.last);
        for (const ToneCall& t : toneCalls) EXPECT_EQ(t.ticks, 1);
    }
    fresh_run();
    play_effect(2);
    EXPECT_EQ(frequencies(), (std::vector<int>{370, 368, 366, 364, 362, 360, 358, 356, 354, 352, 350, 352, 354, 356,
                                               358, 360, 362, 364, 366, 368, 370}));
}

TEST(Effects, NumbersOutsideThePlayableRangeStopAtTheirFirstTone) {
    // -2 and 326 lie just outside the playable numbers -1 to 325.
    for (int n : {-2, 326, 1000, -32768}) {
        fresh_run();
        EXPECT_EQ(ending_of([&] { play_effect(static_cast<int16>(n)); }), "fatal: Illegal function call") << n;
        EXPECT_TRUE(toneCalls.empty()) << n;
    }
}

class Tune : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override { fresh_run(); }
};

TEST_F(Tune, AKeyWaitingBeforeTheTuneEndsItAfterItsFirstNote) {
    // The second note must stay unheard: 123 tones are one note's worth.
    write_tune(dir, {440, 494});
    press("space");
    const std::uint32_t s0 = machine.randomState;
    play_title_tune(1);
    ASSERT_EQ(toneCalls.size(), 123u);
    // One draw per tone, each raising the sweep by 0..5 Hz.
    std::uint32_t s = s0;
    for (int k = 0; k < 123; ++k) {
        s = next_random_state(s);
        // d runs from -20 to 20 three times: k = 0 gives -20, k = 20 gives 0, and k = 41 starts
        // again at -20.
        const int d = k % 41 - 20;
        const long double r = static_cast<float>(s) / 16777216.0f;
        EXPECT_EQ(toneCalls[k].frequency, static_cast<int>(nearbyintl(440 - std::abs(d) + 5 * r))) << k;
    }
    // Equal only if the tune drew exactly once per tone and never besides.
    EXPECT_EQ(machine.randomState, s);
    EXPECT_EQ(keys_waiting(), 0);
    EXPECT_EQ(machine.files[1].file, nullptr);
}

TEST_F(Tune, OnlyOneKeyIsTakenAndArrowsCountLikeAnyKey) {
    write_tune(dir, {440});
    press("right");
    press("left");
    play_title_tune(1);
    EXPECT_EQ(toneCalls.size(), 123u);
    // The length is passed because the string begins with a zero byte. Left is still waiting, so
    // the tune took only right.
    EXPECT_EQ(read_key(), std::string("\0K", 2));
}

TEST_F(Tune, WithoutAKeyTheNotesRepeat) {
    write_tune(dir, {440, 600});
    // Let the key arrive only after five notes.
    host.tone_queued = [](int16 f, int ticks, double start) {
        toneCalls.push_back({f, ticks, start});
        // The key arrives at tone 614, the last but one of the fifth note, so the tune ends after
        // 615.
        if (toneCalls.size() == 5 * 123 - 1) push_key(Key{'x', 0});
    };
    play_title_tune(1);
    ASSERT_EQ(toneCalls.size(), 5u * 123);
    // Tone 20 of a note is the bottom of its sweep, where d is 0, leaving the note plus 0 to 5.
    EXPECT_GE(toneCalls[2 * 123 + 20].frequency, 440);  // third note is the first again
    EXPECT_LE(toneCalls[2 * 123 + 20].frequency, 445);
    EXPECT_GE(toneCalls[3 * 123 + 20].frequency, 600);
    // The tempo comes from the tone clock: one tick per tone once under way.
    EXPECT_DOUBLE_EQ(toneCalls[4 * 123].start - toneCalls[3 * 123].start, 123);
}

TEST_F(Tune, TheFileIsClosedBeforeTheFirstTone) {
    write_tune(dir, {440});
    press("x");
    host.tone_queued = [](int16 f, int ticks, double start) {
        EXPECT_EQ(machine.files[1].file, nullptr);
        toneCalls.push_back({f, ticks, start});
    };
    play_title_tune(1);
    EXPECT_EQ(toneCalls.size(), 123u) << "the tune's note was not played, so nothing was checked";
}

TEST_F(Tune, AnExactHalfRoundsToEven) {
    struct Case {
        int note;
        int first;  // the first tone, d = -20, with r = 0.5
    };
    // 440 - 20 + 2.5 = 422.5 goes down to 422, while 441 gives 423.5 and goes up to 424. Both are
    // needed to tell this from always rounding one way.
    for (const Case c : {Case{440, 422}, Case{441, 424}}) {
        fresh_run();
        write_tune(dir, {c.note});
        press("x");
        // 2^23 divided by 2^24 is 0.5, so the state is set to the one just before it.
        machine.randomState = state_before(1u << 23);  // the first draw is exactly 0.5
        play_title_tune(1);
        EXPECT_EQ(toneCalls.front().frequency, c.first) << c.note;
    }
}

TEST_F(Tune, AnEmptyTuneWaitsSilentlyForAKey) {
    dir.write("1.sng", "0\r\n");
    press("x");
    play_title_tune(1);
    EXPECT_TRUE(toneCalls.empty());
    // The key is taken although no tone was played.
    EXPECT_EQ(keys_waiting(), 0);
}

TEST_F(Tune, BadTunesStopWithTheirMessage) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, "File not found"},
        {"negative count", "-1\r\n440\r\n", "Subscript out of range"},
        {"fewer notes than the count", "3\r\n440\r\n494\r\n", "Input past end of file"},
        {"a note of zero", "2\r\n,440\r\n", "Illegal function call"},
        {"a note below 57", "1\r\n50\r\n", "Illegal function call"},
        {"a note above 32762", "1\r\n32767\r\n", "Overflow"},
    };
    for (const Case& c : cases) {
        fresh_run();
        // Removes the previous case's tune, so a case without text really finds no file.
        std::remove("1.sng");
        if (c.text) dir.write("1.sng", c.text);
        // If a bad tune were played after all, this key would end it instead of letting it repeat
        // forever.
        press("x");
        EXPECT_EQ(ending_of([] { play_title_tune(1); }), std::string("fatal: ") + c.message) << c.what;
        // The stop can leave the tune file open, so it is closed before the next case replaces it.
        close_text(1);
    }
}

TEST_F(Tune, TheNameComesFromTheNumber) {
    // A negative number keeps its minus sign in the file name.
    dir.write("-3.sng", "1\r\n440\r\n");
    press("x");
    play_title_tune(-3);
    EXPECT_EQ(toneCalls.size(), 123u);
}

}  // namespace
