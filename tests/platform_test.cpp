/*
 * Checks the text helpers and the emulated machine: random numbers, screen, palette, images, keys,
 * tones, waits and files. The platform calls work on one shared global, machine, which the fixture
 * resets and puts in graphics mode before its tests. Calls expected to end the program run inside
 * ending_of, which turns the ending into text such as "fatal: File not found" or "exit", so the
 * test can go on. Tone and wait tests use a virtual clock and the records in toneCalls and
 * virtualHost, and reset again inside their loops so that one case does not count in the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace {

// The seed test reads the state straight after this setup, so nothing done here may draw a random
// number.
class Platform : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_run();
        set_graphics_mode();
    }
};

// Counts over the whole screen, so a test also notices pixels painted where none belong. The
// comparison is with the stored value, so colour must already be within 0 to 255.
int count_colour(int colour) {
    int n = 0;
    for (auto& row : machine.screen)
        for (auto p : row) n += p == colour;
    return n;
}

// The bound is inclusive and must hold before a digit is added, or the sum could wrap:
// 18446744073709551616 is one past the largest 64-bit value. Likewise "38" with a most of 3
// reaches the bound at its first digit and fails at the second. Leading zeros are free, signs and
// spaces are refused, and base 16 takes lower-case letters only.
TEST(Text, DigitsAloneAndNotOverTheMost) {
    const struct {
        const char* text;
        std::uint64_t most;
        unsigned base;
        bool reads;
        std::uint64_t value;
    } cases[] = {
        {"0", 0, 10, true, 0},
        {"00012", 12, 10, true, 12},
        {"13", 12, 10, false, 0},
        {"7", 5, 10, false, 0},  // a digit over the most on its own
        {"38", 3, 10, false, 0},
        {"18446744073709551615", UINT64_MAX, 10, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, 10, false, 0},
        {"99999999999999999999999", UINT64_MAX, 10, false, 0},
        {"", 10, 10, false, 0},
        {"+1", 10, 10, false, 0},
        {"-1", 10, 10, false, 0},
        {" 1", 10, 10, false, 0},
        {"1 ", 10, 10, false, 0},
        {"1a", 100, 10, false, 0},
        {"00ff", UINT64_MAX, 16, true, 255},
        {"FF", UINT64_MAX, 16, false, 0},
        {"ffffffffffffffff", UINT64_MAX, 16, true, UINT64_MAX},
        {"10000000000000000", UINT64_MAX, 16, false, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t v = 0;
        EXPECT_EQ(parse_digits(c.text, c.most, v, c.base), c.reads) << c.text;
        // On a refusal only the return value is checked; the value column means nothing in those
        // rows.
        if (c.reads) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int n = -1;
    // Both ends are given, and the lower one is itself accepted: 3 fails for 4 to 9, and 4 passes.
    EXPECT_FALSE(parse_digits_in("3", 4, 9, n));
    EXPECT_TRUE(parse_digits_in("4", 4, 9, n));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(digits_at("120 right"), 3u);
    EXPECT_EQ(trimmed(" \t a b \r\n"), "a b");
    EXPECT_EQ(without_bom("\xEF\xBB\xBFx"), "x");
    // Only the full three-byte mark is removed; two of its bytes stay as text.
    EXPECT_EQ(without_bom("\xEF\xBBx"), "\xEF\xBBx");
}

TEST_F(Platform, RandomSequenceStartsFromItsFixedSeed) {
    // States worked out apart from the game, from 327680.
    EXPECT_EQ(machine.randomState, 327680u);
    // Each draw returns the new state divided by 2 to the 24th. These states fit in the 24 bits a
    // float holds exactly, so comparing for equality is sound.
    const std::uint32_t first[5] = {11837123, 8949370, 9722709, 4858052, 5065847};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(random_unit(), static_cast<float>(first[i]) / 16777216.0f) << "draw " << i + 1;
        EXPECT_EQ(machine.randomState, first[i]) << "draw " << i + 1;
    }
    // Starts at 6 because the loop above already made five draws.
    for (int i = 6; i <= 1000; ++i) random_unit();
    EXPECT_EQ(machine.randomState, 7849384u) << "after 1000 draws";
    // Nothing reseeds: a fresh machine starts the same sequence again.
    machine = Machine{};
    EXPECT_EQ(random_unit(), 11837123 / 16777216.0f);
}

TEST_F(Platform, GraphicsModeLoadsTheDefaultPalette) {
    EXPECT_EQ(machine.textColour, 15);
    const std::uint8_t cyan[3] = {0, 42, 42};
    EXPECT_EQ(0, std::memcmp(machine.palette[3], cyan, 3));
    // The components are unsigned, so a sum of 0 means all three are 0, which is black.
    for (int i : {0, 248, 255}) EXPECT_EQ(machine.palette[i][0] + machine.palette[i][1] + machine.palette[i][2], 0);
    const std::uint8_t white[3] = {63, 63, 63};
    EXPECT_EQ(0, std::memcmp(machine.palette[15], white, 3));
    EXPECT_EQ(0, std::memcmp(machine.palette[31], white, 3));
}

TEST_F(Platform, FillBoxClipsTakesEitherCornerOrderAndTheTextColour) {
    // Both corners belong to the box. Clipped to the screen, columns 318 to 319 and rows 198 to
    // 199 remain, 4 pixels.
    fill_box(318, 198, 400, 300, 7);
    EXPECT_EQ(count_colour(7), 4);
    // Columns 5 to 10 and rows 15 to 20 make 6 by 6, 36 pixels.
    fill_box(10, 20, 5, 15, 9);  // corners swapped
    EXPECT_EQ(count_colour(9), 36);
    set_text_colour(33);
    // A colour of -1 stands for the text colour, 33 here, and clipping leaves only the pixel at 0,
    // 0.
    fill_box(-5, -5, 0, 0, -1);
    EXPECT_EQ(get_pixel(0, 0), 33);
    fill_box(50, 50, 50, 50, 256 + 12);  // low 8 bits
    EXPECT_EQ(get_pixel(50, 50), 12);
    fill_box(-10, -10, -1, -1, 5);  // wholly off screen
    EXPECT_EQ(count_colour(5), 0);
}

TEST_F(Platform, DrawBoxPaintsOnlyTheEdges) {
    draw_box(65, 5, 255, 195, 200);
    // The box is 191 pixels wide and 191 high. Two full rows plus two columns without their
    // corners make 760, so no corner is counted twice.
    EXPECT_EQ(count_colour(200), 2 * 191 + 2 * 189);
    EXPECT_EQ(get_pixel(65, 100), 200);
    EXPECT_EQ(get_pixel(255, 5), 200);
    EXPECT_EQ(get_pixel(66, 6), 0);
    // Each edge lies one pixel outside the screen. Clipping must drop these edges, not move them
    // onto the border.
    draw_box(-1, -1, 320, 200, 3);  // every edge off screen
    EXPECT_EQ(count_colour(3), 0);
}

TEST_F(Platform, PixelsOffTheScreenAreIgnoredAndReadAsMinusOne) {
    set_pixel(-1, 0, 5);
    set_pixel(320, 10, 5);
    set_pixel(0, 200, 5);
    EXPECT_EQ(count_colour(5), 0);
    EXPECT_EQ(get_pixel(320, 0), -1);
    EXPECT_EQ(get_pixel(0, -1), -1);
    // The last pixel on the screen is valid, and the colour keeps its low 8 bits: 300 becomes 44.
    set_pixel(319, 199, 300);
    EXPECT_EQ(get_pixel(319, 199), 300 & 0xFF);
}

TEST_F(Platform, PaletteEntriesTakePackedValuesAndRefuseBadComponents) {
    // The first component sits in the lowest byte, the next in the second and the last in the
    // third. Index 263 wraps to 7.
    set_palette_entry(256 + 7, 1 + 2 * 256 + 3 * 65536);  // index by its low 8 bits
    EXPECT_EQ(machine.palette[7][0], 1);
    EXPECT_EQ(machine.palette[7][1], 2);
    EXPECT_EQ(machine.palette[7][2], 3);
    // Taken before the call with -1, which must change neither the entry nor the version.
    const auto version = machine.paletteVersion;
    set_palette_entry(7, -1);
    EXPECT_EQ(machine.palette[7][2], 3);
    EXPECT_EQ(machine.paletteVersion, version);
    // A component may be at most 63. The next line puts 64 in the third byte, to show that the
    // check covers more than the lowest one.
    EXPECT_EQ(ending_of([] { set_palette_entry(7, 64); }), "fatal: Illegal function call");
    EXPECT_EQ(ending_of([] { set_palette_entry(7, 64 * 65536); }), "fatal: Illegal function call");
    // Unlike the colour given to fill_box, the text colour is not cut to 8 bits but refused.
    EXPECT_EQ(ending_of([] { set_text_colour(256); }), "fatal: Illegal function call");
}

// Builds an image block: width in bits and height, each as two bytes with the low one first, then
// one byte a pixel. A width of 16 therefore means 2 pixels, and a width of 7 gives no pixel data
// at all.
std::string image(int widthBits, int height, std::uint8_t fill) {
    std::string b = {static_cast<char>(widthBits & 0xFF), static_cast<char>(widthBits >> 8),
                     static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
    return b + std::string(static_cast<std::size_t>(widthBits / 8 * height), static_cast<char>(fill));
}

TEST_F(Platform, PutImageCopiesOpaqueAndRefusesWhatLeavesTheScreen) {
    fill_box(0, 0, 319, 199, 9);
    std::string b = image(16, 2, 0);
    // The header takes bytes 0 to 3, so byte 5 is the second pixel of the top row.
    b[5] = 7;
    // Two by two pixels at 318, 198 just fit into the corner.
    put_image(318, 198, reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    EXPECT_EQ(get_pixel(318, 198), 0);  // colour 0 is copied too
    EXPECT_EQ(get_pixel(319, 198), 7);
    EXPECT_EQ(get_pixel(317, 198), 9);

    struct Case {
        int x, y, widthBits, height;
    };
    // Images are not clipped as boxes are: one column or row outside on any side ends the program.
    // So do a width or height of zero and a width that is not a whole number of pixels.
    for (const Case c : {Case{319, 0, 16, 1}, Case{0, 199, 8, 2}, Case{-1, 0, 8, 1}, Case{0, -1, 8, 1},
                         Case{0, 0, 0, 5}, Case{0, 0, 8, 0}, Case{0, 0, 7, 1}}) {
        const std::string bad = image(c.widthBits, c.height, 1);
        EXPECT_EQ(ending_of([&] {
                      put_image(static_cast<int16>(c.x), static_cast<int16>(c.y),
                                reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size());
                  }),
                  "fatal: Illegal function call")
            << c.x << "," << c.y << " " << c.widthBits << "x" << c.height;
    }
}

TEST_F(Platform, PrintCharDrawsTheGlyphInTheTextColourOnZero) {
    fill_box(0, 0, 10, 10, 9);
    set_text_colour(4);
    print_char('A');
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int p = get_pixel(static_cast<int16>(x), static_cast<int16>(y));
            EXPECT_TRUE(p == 0 || p == 4);
            lit += p == 4;
            // The top bit of a font row is its leftmost pixel, so 0x80 shifted right by x picks
            // column x.
            EXPECT_EQ(p == 4, (kFont8x8['A'][y] & (0x80 >> x)) != 0);
        }
    // Guards against an empty glyph, which would match an empty drawing and pass the checks above.
    EXPECT_GT(lit, 10);
    EXPECT_EQ(get_pixel(8, 0), 9);  // nothing outside the cell
    EXPECT_EQ(get_pixel(0, 8), 9);
}

TEST_F(Platform, KeyBufferHoldsFifteenAndLosesTheRest) {
    // Twenty keys, "a" to "t", are pushed. The first fifteen stay and the later ones are lost, so
    // the buffer never overwrites a key still waiting.
    for (int i = 0; i < 20; ++i) push_key(Key{static_cast<char>('a' + i), 0});
    EXPECT_EQ(keys_waiting(), 15);
    std::string got;
    // An empty string means that no key waits, and that ends the loop.
    for (std::string k = read_key(); !k.empty(); k = read_key()) got += k;
    EXPECT_EQ(got, "abcdefghijklmno");
    push_key(Key{0, kScanRight});
    // A key without a character reads as two: a zero and its scan code. The length 2 is needed
    // because the zero would otherwise end the string.
    EXPECT_EQ(read_key(), std::string("\0M", 2));
    EXPECT_EQ(read_key(), "");
}

TEST_F(Platform, ToneDurationsFollowTheToneClock) {
    struct Case {
        float duration;
        int ticks;  // 0: nothing queued
    };
    // About 33 ticks make a second, and a duration too short for one tick queues nothing: 0.01
    // gives no tone, 0.03 gives one tick.
    for (const Case c : {Case{0.03f, 1}, Case{0.01f, 0}, Case{0.0f, 0}, Case{1.0f, 33}, Case{0.1f, 3}}) {
        fresh_run();
        play_tone(440, c.duration);
        if (c.ticks == 0) {
            EXPECT_TRUE(toneCalls.empty()) << c.duration;
        } else {
            ASSERT_EQ(toneCalls.size(), 1u) << c.duration;
            EXPECT_EQ(toneCalls[0].ticks, c.ticks) << c.duration;
        }
    }
    EXPECT_EQ(ending_of([] { play_tone(36, 0.03f); }), "fatal: Illegal function call");
    EXPECT_EQ(ending_of([] { play_tone(440, -0.5f); }), "fatal: Illegal function call");
    // The lowest and highest frequencies allowed. Nothing is compared; the test only needs both
    // calls to return.
    play_tone(37, 0.03f);
    play_tone(32767, 0.03f);
}

TEST_F(Platform, OneTickTonesFromSilenceHoldTheCallerEighteenTicks) {
    // Two tones go in at once; every later one waits for a tick to pass.
    for (int i = 0; i < 21; ++i) play_tone(static_cast<int16>(400 + i), 0.03f);
    EXPECT_DOUBLE_EQ(virtual_now(), 18);
    // Tone 400 + i starts at tick i, so by tick 18 those from 400 to 417 have ended. That leaves
    // 418, 419 and 420, with the oldest first.
    retire_tones(virtual_now());
    ASSERT_EQ(machine.toneCount, 3);
    EXPECT_EQ(machine.tones[0].frequency, 418);  // the nineteenth sounds
    EXPECT_EQ(machine.tones[2].frequency, 420);
    // The tones join end to end, no gap and no overlap.
    for (std::size_t i = 1; i < toneCalls.size(); ++i) EXPECT_DOUBLE_EQ(toneCalls[i].start, toneCalls[i - 1].start + 1);
}

TEST_F(Platform, ALongToneHoldsTheNextOneUntilItsLastTick) {
    play_tone(440, 1.0f);  // 33 ticks
    play_tone(440, 1.0f);
    // The second call returns one tick before its own tone starts at 33, so the caller is held for
    // nearly the whole first tone.
    EXPECT_DOUBLE_EQ(virtual_now(), 32);
    EXPECT_DOUBLE_EQ(toneCalls[1].start, 33);
}

TEST_F(Platform, WaitSecondsNeverBlocksTheVirtualHost) {
    wait_seconds(5);
    EXPECT_DOUBLE_EQ(virtual_now(), 0);
}

TEST_F(Platform, WaitSecondsAsksForEighteenTicksASecondAndAFifthRounded) {
    struct Case {
        float seconds;
        int ticks;  // 18 n + n / 5, to the nearest, ties to even
    };
    // For 2.5 seconds the sum is 45 + 0.5 = 45.5, a tie that goes to the even 46; for 3 seconds
    // 54.6 becomes 55. Zero seconds still makes one wait, of no ticks.
    for (const Case c : {Case{5, 91}, Case{3, 55}, Case{2.5f, 46}, Case{10, 182}, Case{1, 18}, Case{0.5f, 9},
                         Case{0, 0}}) {
        fresh_run();
        wait_seconds(c.seconds);
        ASSERT_EQ(virtualHost.keyWaits, 1) << c.seconds << " s: the wait is one a key can cut short";
        // The host is asked in seconds, so dividing by the length of a system tick gives the count
        // back.
        EXPECT_DOUBLE_EQ(virtualHost.lastKeyWaitSeconds / kSystemTickSeconds, c.ticks)
            << "wait_seconds(" << c.seconds << ") waits the wrong number of system ticks";
    }
}

struct FileCase {
    const char* name;
    std::string setup;  // "missing", "folder", "ok"
    const char* message;
};

TEST_F(Platform, OpeningTextFilesReportsEachFailure) {
    // Must come first: the relative names used below are looked up in this folder.
    ScratchDir dir;
    dir.write("a.txt", "1,2\r\n");
    std::filesystem::create_directory("folder");
    // The message depends on what is missing. A file absent from an existing folder is "File not
    // found", but an absent folder, or a file used as one, is "Path not found".
    for (const FileCase& c : {FileCase{"nothing.txt", "missing", "File not found"},
                              FileCase{"nowhere/a.txt", "missing", "Path not found"},
                              FileCase{"a.txt/x", "missing", "Path not found"},
                              FileCase{"folder", "folder", "Path/File access error"}}) {
        EXPECT_EQ(ending_of([&] { open_text(c.name, 1); }), std::string("fatal: ") + c.message) << c.name;
        // Closing after a failed open does no harm and leaves number 1 free for the next case.
        close_text(1);
    }
    open_text("a.txt", 1);
    // It is the number that is taken, not the file: opening a.txt again as 2 works, and each
    // number keeps its own place, so both read 1 first.
    EXPECT_EQ(ending_of([] { open_text("a.txt", 1); }), "fatal: File already open");
    open_text("a.txt", 2);
    EXPECT_EQ(read_int(1), 1);
    EXPECT_EQ(read_int(2), 1);
    close_text(1);
    close_text(1);  // not open: ignored
    close_text(2);
}

TEST_F(Platform, UnreadableFilesSayPermissionDenied) {
#ifdef _WIN32
    GTEST_SKIP() << "a mode of 0 leaves a file readable on Windows";
#else
    // Root ignores file modes, so the open would succeed and the test would fail for no fault of
    // the code.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchDir dir;
    dir.write("secret.txt", "1\r\n");
    ::chmod("secret.txt", 0);
    EXPECT_EQ(ending_of([] { open_text("secret.txt", 1); }), "fatal: Permission denied");
#endif
}

TEST_F(Platform, ImageFilesNeedTheirHeaderAndWholeDataBlock) {
    ScratchDir dir;
    // Seven bytes: a type mark, four bytes that do not matter here, and the data length with its
    // low byte first.
    const std::string header = {'\x12', 1, 2, 3, 4, static_cast<char>(445 & 0xFF), static_cast<char>(445 >> 8)};
    dir.write("ok.GRD", header + std::string(445, 'x') + "trailing bytes are ignored");
    dir.write("short.GRD", header + std::string(444, 'x'));
    // Six bytes, one fewer than the header needs.
    dir.write("tiny.GRD", std::string(6, 0));
    // The bytes 0xA3 and 0x0F give a length of 4003, and the file does hold that much. It is
    // refused only because the buffer takes 4002.
    dir.write("huge.GRD", std::string{'\xFD', 0, 0, 0, 0, static_cast<char>(0xA3), 0x0F} + std::string(4003, 'x'));
    std::uint8_t buffer[4002] = {};
    EXPECT_EQ(load_image_file("ok.GRD", buffer, sizeof buffer), 445u);  // any type mark is accepted
    EXPECT_EQ(buffer[444], 'x');
    // The buffer began as zeros, so a 0 here shows that the copy stopped at the stated length and
    // left out the trailing bytes.
    EXPECT_EQ(buffer[445], 0);
    EXPECT_EQ(ending_of([&] { load_image_file("short.GRD", buffer, sizeof buffer); }), "fatal: Bad file mode");
    EXPECT_EQ(ending_of([&] { load_image_file("tiny.GRD", buffer, sizeof buffer); }), "fatal: Bad file mode");
    EXPECT_EQ(ending_of([&] { load_image_file("huge.GRD", buffer, sizeof buffer); }), "fatal: Bad file mode");
    EXPECT_EQ(ending_of([&] { load_image_file("none.GRD", buffer, sizeof buffer); }), "fatal: File not found");
}

TEST_F(Platform, EndProgramClosesFilesAndSilences) {
    ScratchDir dir;
    dir.write("a.txt", "1\r\n");
    // A file and a long tone are left open on purpose, so that ending the program has both to
    // clear up.
    open_text("a.txt", 1);
    play_tone(440, 1.0f);
    EXPECT_EQ(ending_of([] { end_program(); }), "exit");
    EXPECT_EQ(machine.files[1].file, nullptr);
    EXPECT_EQ(machine.toneCount, 0);
}

}  // namespace
