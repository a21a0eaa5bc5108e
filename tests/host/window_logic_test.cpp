// The window host's pure decisions: key repeat, frame pace, picture
// placement, and the error text's colour.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "hosts/common/window_logic.h"

namespace {

std::vector<double> repeats_between(Typematic& t, double from, double to, double step = 0.001) {
    std::vector<double> at;
    for (double now = from; now <= to; now += step) t.repeat_until(now, [&](Key) { at.push_back(now); });
    return at;
}

}  // namespace

TEST(Typematic, HeldKeyRepeatsAtThePcRate) {
    Typematic t;
    t.press(1, Key{0, kScanRight}, 10.0);
    const auto at = repeats_between(t, 10.0, 11.0);
    ASSERT_GE(at.size(), 2u);
    EXPECT_NEAR(at[0], 10.5, 0.0011);  // first repeat after 500 ms
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 1 / 10.9, 0.0011);
    // 500 ms, then 10.9 a second: by 11.0 s, repeats at 10.5 + k/10.9 for k <= 5.
    EXPECT_EQ(at.size(), 6u);
}

TEST(Typematic, RepeatsTheKeyAndStopsOnItsRelease) {
    struct Case {
        const char* what;
        int released;       // source released at 10.3 s, -1 for none
        int pressedAfter;   // another source pressed at 10.2 s, -1 for none
        bool repeats;
        char repeatedScan;
    };
    for (const Case c : {Case{"held", -1, -1, true, kScanRight}, Case{"released", 1, -1, false, 0},
                         Case{"other key released", 2, -1, true, kScanRight},
                         Case{"newer key takes over", -1, 2, true, kScanLeft},
                         Case{"older key released after newer", 1, 2, true, kScanLeft}}) {
        Typematic t;
        t.press(1, Key{0, kScanRight}, 10.0);
        std::vector<Key> got;
        auto collect = [&](Key k) { got.push_back(k); };
        t.repeat_until(10.2, collect);
        if (c.pressedAfter >= 0) t.press(c.pressedAfter, Key{0, kScanLeft}, 10.2);
        t.repeat_until(10.3, collect);
        if (c.released >= 0) t.release(c.released);
        t.repeat_until(12.0, collect);
        EXPECT_EQ(!got.empty(), c.repeats) << c.what;
        for (const Key k : got) EXPECT_EQ(k.scan, c.repeatedScan) << c.what;
    }
}

TEST(FramePacer, HoldsThePaceWithoutDriftAndDoesNotHurryAfterALongFrame) {
    FramePacer pacer(70);
    const double period = 1.0 / 70;
    double now = 5.0;
    std::vector<double> starts;
    // Frame lengths in periods: short ones, a sleep that wakes late, one long
    // frame (a sound effect), then short ones again.
    constexpr double late = 0.0002;  // every sleep wakes 0.2 ms late
    for (const double work : {0.2, 0.3, 0.2, 0.2, 2.5, 0.2, 0.2, 0.3}) {
        const double deadline = pacer.deadline(now);
        if (deadline > now) now = deadline + late;
        pacer.begin(now);
        starts.push_back(now);
        now += work * period;
    }
    // On schedule: the lateness does not add up from frame to frame.
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(starts[i] - starts[0], i * period + late, 1e-9);
    // After the long frame the next starts at once, and the grid restarts there.
    EXPECT_NEAR(starts[5], starts[4] + 2.5 * period, 1e-9);
    EXPECT_NEAR(starts[6] - starts[5], period + late, 1e-9);
    EXPECT_NEAR(starts[7] - starts[5], 2 * period + late, 1e-9);
}

TEST(PictureLayout, FillsTheWindowInItsShapeWithBars) {
    struct Case {
        int w, h;
        bool square;
        PictureRect picture;
        PictureRect sharp;
    };
    for (const Case c : {
             Case{960, 720, false, {0, 0, 960, 720}, {0, 0, 960, 800}},
             Case{1920, 1080, false, {240, 0, 1440, 1080}, {0, 0, 1600, 1200}},
             Case{1600, 1200, false, {0, 0, 1600, 1200}, {0, 0, 1600, 1200}},  // 5 x 6: exact
             Case{1000, 1000, true, {0, 187, 1000, 625}, {0, 0, 1280, 800}},
             Case{640, 400, true, {0, 0, 640, 400}, {0, 0, 640, 400}},
             Case{320, 240, false, {0, 0, 320, 240}, {0, 0, 320, 400}},
         }) {
        const PictureRect p = fit_picture(c.w, c.h, c.square);
        EXPECT_EQ(p.x, c.picture.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.picture.y) << c.w << "x" << c.h;
        EXPECT_EQ(p.w, c.picture.w) << c.w << "x" << c.h;
        EXPECT_EQ(p.h, c.picture.h) << c.w << "x" << c.h;
        const PictureRect s = sharp_size(p);
        EXPECT_EQ(s.w, c.sharp.w) << c.w << "x" << c.h;
        EXPECT_EQ(s.h, c.sharp.h) << c.w << "x" << c.h;
    }
}

TEST(ErrorText, UsesAColourThatShowsOnEntryZero) {
    std::uint8_t palette[256][3] = {};
    EXPECT_EQ(visible_colour(palette), -1);  // all black: nothing shows
    palette[200][0] = palette[200][1] = palette[200][2] = 63;
    palette[17][2] = 20;
    EXPECT_EQ(visible_colour(palette), 200);
    std::memcpy(palette, kVgaDefaultPalette, sizeof palette);
    EXPECT_EQ(visible_colour(palette), 15);
}

TEST(ErrorText, DrawsLinesOfGlyphsAndWrapsAtFortyColumns) {
    machine = Machine{};
    const std::string longLine(45, 'X');
    const int next = draw_text_lines(longLine.c_str(), 2, 9);
    EXPECT_EQ(next, 4);
    auto glyph_matches = [](int row, int column, std::uint8_t ch) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = kFont8x8[ch][y] & (0x80 >> x);
                if (machine.screen[(row - 1) * 8 + y][column * 8 + x] != (on ? 9 : 0)) return false;
            }
        return true;
    };
    EXPECT_TRUE(glyph_matches(2, 0, 'X'));
    EXPECT_TRUE(glyph_matches(2, 39, 'X'));
    EXPECT_TRUE(glyph_matches(3, 4, 'X'));  // the 45th character
    EXPECT_TRUE(glyph_matches(3, 5, ' '));
    for (int x = 0; x < kScreenW; ++x) EXPECT_EQ(machine.screen[0][x], 0);  // row 1 untouched
}

TEST(Font, HasThePcGlyphsThatTheGameAndItsMessagesUse) {
    // Space and 0 are blank; every printable character has pixels; the
    // block letters need the solid block 0xDB.
    for (const int ch : {0, 32, 255})
        for (int y = 0; y < 8; ++y) EXPECT_EQ(kFont8x8[ch][y], 0) << ch;
    for (int ch = 33; ch < 127; ++ch) {
        int lit = 0;
        for (int y = 0; y < 8; ++y) lit |= kFont8x8[ch][y];
        EXPECT_NE(lit, 0) << ch;
    }
    for (int y = 0; y < 8; ++y) EXPECT_EQ(kFont8x8[0xDB][y], 0xFF);
    // No two codes share a glyph (a font's stand-ins would).
    for (int a = 1; a < 255; ++a)
        for (int b = a + 1; b < 255; ++b)
            if (a != 32 && b != 32) {
                ASSERT_NE(std::memcmp(kFont8x8[a], kFont8x8[b], 8), 0) << a << " " << b;
            }
}
