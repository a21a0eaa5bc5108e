/*
 * Tests the text map in which a level can be drawn and edited. Levels go from game files to a map
 * and back, and the bytes must agree at the end. Other tests pin the place of single cells, the
 * layout of the game files, the messages for faulty maps, and how loosely written or short level
 * files are read. sample_level supplies a level with all the usual codes and some odd ones.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/scratch.h"
#include "run/level_files.h"
#include "tools/zdtool/level_map.h"

namespace {

// A small level with every standard code and a few the legend lacks.
zd::LevelFiles sample_level() {
    zd::LevelFiles level;
    // The floor comes first, because the cells at columns 11 and 12 of row 8 replace parts of it.
    for (int c = 0; c < zd::kCols; ++c) level.object[c][8] = 5;
    level.object[2][5] = 2;
    level.object[5][7] = 7;
    level.object[6][4] = 3;
    level.object[9][7] = 9;
    level.object[10][7] = 10;
    level.object[11][8] = 6;
    level.object[12][8] = 8;
    level.object[13][7] = 4;
    level.object[14][3] = 1;
    level.object[200][0] = -7;    // not a game code, kept all the same
    level.object[199][0] = 300;
    // Tiles 1 to 9 stand in columns 21 to 29 of row 6.
    for (int t = 1; t <= 9; ++t) level.tile[20 + t][6] = static_cast<std::int16_t>(t);
    level.tile[40][0] = -1;       // the game reads it as 0 does, the file keeps it
    level.tile[41][0] = 12;
    return level;
}

TEST(LevelMap, LevelFilesGoThroughTheMapByteForByte) {
    Scratch s;
    const zd::LevelFiles level = sample_level();
    zd::write_level_files(level, s.dir());
    // These are the bytes the second folder has to match after the trip through the map.
    const std::string pln = s.read("1.pln"), obj = s.read("1.obj");

    const std::string map = zd::format_level_map(zd::read_level_files(s.dir()));
    Scratch back;
    zd::write_level_files(zd::parse_level_map(map), back.dir());
    EXPECT_EQ(back.read("1.pln"), pln);
    EXPECT_EQ(back.read("1.obj"), obj);
    // And the map itself comes back unchanged.
    EXPECT_EQ(zd::format_level_map(zd::read_level_files(back.dir())), map);
}

TEST(LevelMap, ShippedMapIsInTheToolsOwnLayout) {
    const std::string map = zd::read_file(ZD_DATA_SRC "/level.map");
    // Parsing and formatting must give the same text, so an edit by hand has to keep to the layout
    // the formatter writes.
    EXPECT_EQ(zd::format_level_map(zd::parse_level_map(map)), map);
}

TEST(LevelMap, CellsLandWhereTheMapDrawsThem) {
    const zd::LevelFiles level = zd::parse_level_map(zd::format_level_map(sample_level()));
    EXPECT_EQ(level.object[2][5], 2);
    EXPECT_EQ(level.object[6][4], 3);
    // Codes outside the usual range must keep their exact value, not turn into an empty cell.
    EXPECT_EQ(level.object[200][0], -7);
    // Column 29 is 20 + t for t = 9.
    EXPECT_EQ(level.tile[29][6], 9);
    EXPECT_EQ(level.tile[40][0], -1);
    EXPECT_EQ(level.tile[41][0], 12);
}

TEST(LevelMap, CanonicalFilesAreColumnLinesWithCrLf) {
    zd::LevelFiles level;
    level.object[0][8] = 5;
    level.object[1][0] = -3;
    const std::string text = zd::level_file_text(level.object);
    // Each line is one column from row 0 down, so row 8 of column 0 is the ninth number. The two
    // lines take 19 and 20 characters with their CR LF, 39 together.
    EXPECT_EQ(text.substr(0, 39), "0,0,0,0,0,0,0,0,5\r\n-3,0,0,0,0,0,0,0,0\r\n");
}

TEST(LevelMap, FaultsNameTheirLine) {
    const std::string good = zd::format_level_map(sample_level());
    // Swaps one whole row line in a copy of the good map. The search starts at the block's
    // heading, because both blocks have rows with the same numbers.
    auto replace_row = [&](const std::string& block, int row, const std::string& with) {
        std::string map = good;
        std::size_t at = map.find("\n" + block + "\n");
        // The match begins at the line feed before the row number; adding 1 keeps that line feed
        // in place.
        at = map.find(std::string(1, '\n').append(std::to_string(row)).append("|"), at) + 1;
        const std::size_t end = map.find('\n', at);
        return map.replace(at, end - at, with);
    };
    // A full row is 201 columns. Dropping one dot makes it too short; putting 'Z' in its place
    // restores the length, so only the character is wrong.
    const std::string full(201, '.');
    struct Case {
        std::string map;
        std::string expected;
    } cases[] = {
        {replace_row("objects", 3, "3|" + full.substr(1) + "|"), "exactly 201 characters"},
        {replace_row("objects", 3, "3|" + full.substr(1) + "Z|"), "'Z' is not in the object legend"},
        {replace_row("tiles", 4, "5|" + full + "|"), "expected row 4"},
        {good + "tile . 4 again\n", "already in the tile legend"},
        {good.substr(0, good.find("\nobjects\n") + 1), "objects block needs rows 0 to 8"},
        {good + "something else\n", "not a comment"},
    };
    // Each map must be refused with its own message; one that parses is recorded as a failure and
    // the loop goes on.
    for (const Case& c : cases) {
        try {
            zd::parse_level_map(c.map);
            ADD_FAILURE() << "accepted a map with: " << c.expected;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(LevelMap, ReadsLevelFilesByTheGamesNumberRules) {
    // Blanks, one number a line and an explicit sign all read as the game reads them.
    std::string pln, obj;
    for (int k = 0; k < 1809; ++k) {
        // Place 10 is column 1, row 1, as 10 = 1 * 9 + 1. A blank follows even places and a line
        // end odd ones, so the lines do not match the map's columns.
        pln += (k == 10 ? "+3" : "0") + std::string(k % 2 ? "\r\n" : " ");
        // Place 41 is column 4, row 5. This file is a single line with a comma even after the last
        // number.
        obj.append(k == 9 * 4 + 5 ? "2" : "0").append(",");
    }
    Scratch s;
    s.write("1.pln", pln);
    s.write("1.obj", obj);
    const zd::LevelFiles level = zd::read_level_files(s.dir());
    EXPECT_EQ(level.tile[1][1], 3);
    EXPECT_EQ(level.object[4][5], 2);
}

TEST(LevelMap, ShortLevelFileReportsTheGamesMessage) {
    Scratch s;
    // Three numbers where a level needs 1809.
    s.write("1.pln", "1,2,3\r\n");
    s.write("1.obj", "0\r\n");
    try {
        zd::read_level_files(s.dir());
        ADD_FAILURE() << "a short level was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Input past end of file"), std::string::npos) << e.what();
    }
}

}  // namespace
