/*
 * Tests the tools that turn text into game art and music. Picture grids are parsed into indexed
 * images and compared with expected indices and with the shipped PNG files. Tune text is parsed
 * into frequencies, written as a .sng file and read again with the game's own number reader.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/scratch.h"
#include "platform/platform.h"
#include "tools/zdtool/art.h"
#include "run/level_files.h"

namespace {

// The header gives rows three characters to use: '.' for clear, 'k' for index 2 and 'g' for a ramp
// colour.
std::string grid(const std::string& kind, const std::string& rows) {
    return "; a test picture\nkind " + kind +
           "\ncolour . clear\ncolour k index 2\ncolour g ramp 0 2 0 shade 7\npicture\n" + rows;
}

TEST(Grid, CharactersBecomeTheirPaletteIndices) {
    std::string rows;
    // Row 3 has 'g' at its left end and 'k' at its right, 21 characters in all, so a swap of x and
    // y or a mirrored row would show.
    for (int y = 0; y < 21; ++y) rows += (y == 3 ? "g" + std::string(19, '.') + "k" : std::string(21, '.')) + "\n";
    const zd::IndexedImage image = zd::parse_grid(grid("sprite", rows));
    EXPECT_EQ(image.at(0, 3), zd::ramp_index(0, 2, 0, 7));
    // That is 65: the green level 2 counts 27 each, and shade 7 adds 6.
    EXPECT_EQ(image.at(0, 3), 5 + 27 * 2 + 6);
    EXPECT_EQ(image.at(20, 3), 2);
    EXPECT_EQ(image.at(5, 5), 0);
    EXPECT_EQ(image.transparentIndex, 0);
    // The same rows as a tile have no see-through index, which is -1.
    EXPECT_EQ(zd::parse_grid(grid("tile", rows)).transparentIndex, -1);
}

TEST(Grid, FaultsAreRefused) {
    const std::string row(21, '.');
    std::string full;
    for (int y = 0; y < 21; ++y) full += row + "\n";
    // The first has 1 row instead of 21; the last has all its rows but an unknown kind.
    for (const std::string& bad : {grid("sprite", row + "\n"), grid("sprite", "..x" + row.substr(3) + "\n" + full),
                                   grid("sprite", row.substr(1) + "\n" + full), grid("figure", full)})
        EXPECT_THROW(zd::parse_grid(bad), std::runtime_error);
}

// Only size and pixels are compared, not palettes. After a change to a grid its PNG must be made
// again, or this fails and names both.
TEST(Grid, TheArtGridsStillDrawTheShippedPictures) {
    struct Kind {
        const char* grid;    // tools/zdtool/art/<grid>N.txt
        const char* folder;  // data/<folder>/N.png
        int count;
    };
    for (const Kind k : {Kind{"sprite", "sprites", 10}, Kind{"tile", "tiles", 9}}) {
        for (int n = 1; n <= k.count; ++n) {
            const std::string grid = std::string(k.grid) + std::to_string(n) + ".txt";
            const std::string png = std::string(k.folder) + "/" + std::to_string(n) + ".png";
            const zd::IndexedImage drawn = zd::parse_grid(zd::read_file(ZD_DATA_SRC "/../tools/zdtool/art/" + grid));
            const zd::IndexedImage shipped = zd::read_png(ZD_DATA_SRC "/" + png);
            EXPECT_EQ(drawn.width, shipped.width) << png;
            EXPECT_EQ(drawn.height, shipped.height) << png;
            EXPECT_TRUE(drawn.pixels == shipped.pixels) << "data/" << png << " is no longer what " << grid << " draws";
        }
    }
}

TEST(Tune, NoteNamesBecomeFrequencies) {
    // "*2" repeats a note and ';' starts a comment up to the line end. Frequencies are rounded to
    // whole hertz: F#3 is about 184.997 and gives 185.
    const std::vector<int> notes = zd::parse_tune("; a comment\nA4 C5*2 ; held\nF#3 Bb5\n");
    EXPECT_EQ(notes, (std::vector<int>{440, 523, 523, 185, 932}));
}

TEST(Tune, FileReadsBackWithTheGamesNumberReader) {
    Scratch s;
    s.write("1.sng", zd::format_sng({440, 57, 32762}));
    open_text(s.path("1.sng").c_str(), 1);
    // The file starts with the number of notes, here 3.
    EXPECT_EQ(read_int(1), 3);
    EXPECT_EQ(read_int(1), 440);
    EXPECT_EQ(read_int(1), 57);
    EXPECT_EQ(read_int(1), 32762);
    // Scratch does not close the game's text files as ScratchDir does, so number 1 has to be freed
    // here.
    close_text(1);
}

TEST(Tune, NotesOutsideTheRangeOrUnknownAreRefused) {
    // In turn: 27.5 Hz, below the lowest note of 57; no such note name; no octave; a repeat of
    // zero; no notes at all.
    for (const char* bad : {"A0", "H4", "C", "C4*0", ""}) EXPECT_THROW(zd::parse_tune(bad), std::runtime_error) << bad;
}

TEST(Tune, ShippedTuneIsLongEnoughAndInRange) {
    const std::vector<int> notes = zd::parse_tune(zd::read_file(ZD_DATA_SRC "/title.tune"));
    EXPECT_GE(notes.size(), 24u);
    for (int n : notes) {
        EXPECT_GE(n, 57);
        EXPECT_LE(n, 32762);
    }
}

}  // namespace
