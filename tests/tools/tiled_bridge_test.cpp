/*
 * Tests the text exchange between a level folder and the Tiled map editor. from_tiled() builds the
 * message for a save; save_from_tiled() answers with a verdict on its first line and writes 1.pln
 * and 1.obj unless it refuses. level_for_tiled() gives the message for opening, from which
 * line_of() picks the lines to send back. A well-formed level the game cannot take is answered in
 * words, while a malformed message throws. Each case has its own Scratch folder, so a file found
 * there was written by that case.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "run/level_files.h"
#include "tests/support/test_support.h"
#include "tools/zdtool/tiled.h"

namespace {

// The lines the extension sends for LEVEL.
std::string from_tiled(const zd::LevelFiles& level, int cols = zd::kCols) {
    std::string tiles = "tiles", objects = "objects";
    for (int c = 0; c < zd::kCols; ++c)
        for (int r = 0; r < zd::kRows; ++r) {
            // Only cell 0,0 gets the tab that ends the key; every later cell gets a comma, as in
            // "tiles", tab, "0,0,0". The order is column by column, top to bottom.
            const char between = c || r ? ',' : '\t';
            tiles += between;
            tiles += std::to_string(level.tile[c][r]);
            objects += between;
            objects += std::to_string(level.object[c][r]);
        }
    // cols changes the size line alone. The lists keep kCols columns, so 200 makes a map whose
    // stated width is wrong.
    return "size\t" + std::to_string(cols) + "\t9\n" + tiles + "\n" + objects + "\n";
}

zd::LevelFiles floor_level() {
    zd::LevelFiles level;
    for (int c = 0; c < zd::kCols; ++c) level.object[c][6] = 5;
    level.object[3][5] = 2;
    level.object[9][5] = 7;
    return level;
}

// The key must be present and not on the first line, since the search needs a newline before it. A
// missing key would wrap to position 0 and return the first line. The result has no newline of its
// own.
std::string line_of(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + "\t");
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(TiledBridge, WhatTheGameWouldRefuseWritesNothing) {
    struct Case {
        const char* name;
        int cols;
        int lifts, walkers;
        bool prize;
        const char* verdict;
        const char* words;
    };
    const Case cases[] = {
        {"a clean level", 201, 1, 1, true, "fine", "is fine: the player starts at column 3 row 5, with 1 lift"},
        {"no prize", 201, 0, 0, false, "problems", "There is no prize (object code 7)"},
        {"eleven lifts", 201, 11, 0, true, "refused", "There are 11 lifts"},
        {"eleven walkers", 201, 0, 11, true, "refused", "There are 11 walkers"},
        {"a narrower map", 200, 0, 0, true, "refused", "this map is 200 by 9"},
    };
    for (const Case& c : cases) {
        Scratch s;
        write_pictures(s);
        write_tune(s, {440});
        zd::LevelFiles level = floor_level();
        if (!c.prize) level.object[9][5] = 0;
        // Each lift or walker gets a column of its own, away from the player at column 3 and the
        // prize at column 9, so the count in the answer equals c.lifts or c.walkers.
        for (int i = 0; i < c.lifts; ++i) level.object[40 + i][3] = 3;
        for (int i = 0; i < c.walkers; ++i) level.object[60 + i][5] = 10;
        std::ostringstream out;
        zd::save_from_tiled(s.dir(), from_tiled(level, c.cols), out);
        const std::string text = out.str();
        EXPECT_EQ(text.substr(0, text.find('\n')), c.verdict) << c.name << ": " << text;
        EXPECT_NE(text.find(c.words), std::string::npos) << c.name << ": " << text;
        // A level with "problems" is still saved, so unfinished work can be kept; only "refused"
        // leaves the folder without both files.
        EXPECT_EQ(zd::file_exists(s.path("1.pln")), std::string(c.verdict) != "refused") << c.name;
        EXPECT_EQ(zd::file_exists(s.path("1.obj")), std::string(c.verdict) != "refused") << c.name;
    }
}

TEST(TiledBridge, WhatIsNotALevelIsAnErrorAndWritesNothing) {
    const std::string good = from_tiled(floor_level());
    // The second message gives the tiles twice, the second time with one value too many.
    const std::string inputs[] = {
        "size\t201\t9\n" + line_of(good, "tiles") + "\n",                            // no objects
        "size\t201\t9\n" + line_of(good, "tiles") + "\n" + line_of(good, "tiles") + ",0\n" + line_of(good, "objects"),
        "size\t201\t9\ntiles\t1,x\n" + line_of(good, "objects") + "\n",              // not a number
        good + "colour\tred\n",                                                       // an unknown line
    };
    for (const std::string& input : inputs) {
        Scratch s;
        std::ostringstream out;
        EXPECT_THROW(zd::save_from_tiled(s.dir(), input, out), std::invalid_argument) << input.substr(0, 40);
        EXPECT_FALSE(zd::file_exists(s.path("1.pln")));
    }
    Scratch s;
    std::ostringstream out;
    std::string big = good;
    // The first tab followed by "0," is the start of the tiles list, as the size line has no such
    // text. That tile becomes 32768, one more than a signed 16-bit cell holds.
    big.replace(big.find("\t0,") + 1, 1, "32768");
    EXPECT_THROW(zd::save_from_tiled(s.dir(), big, out), std::invalid_argument);
}

// Open, then save what was opened: the files come back as they were, odd
// codes too, each with a picture to paint it with.
TEST(TiledBridge, OpenThenSaveGivesTheSameFiles) {
    Scratch level, pictures, back;
    zd::LevelFiles files = floor_level();
    files.tile[0][0] = -1;
    files.tile[0][1] = 12;
    files.object[0][2] = 11;
    files.object[0][3] = -32768;
    zd::write_level_files(files, level.dir());
    const std::string opened = zd::level_for_tiled(level.dir(), pictures.dir());
    // Object code 10 is nowhere in this level, so pictures must also be offered for codes not yet
    // used.
    for (const char* odd : {"picture\ttiles\t-1\t", "picture\ttiles\t12\t", "picture\tobjects\t11\t",
                            "picture\tobjects\t-32768\t", "picture\tobjects\t10\t"})
        EXPECT_NE(opened.find(odd), std::string::npos) << odd;
    // The folder has no pictures: each code still gets one, named for what is missing.
    EXPECT_NE(opened.find("\tprize (7.spr is missing)\n"), std::string::npos);

    std::ostringstream out;
    // The picture lines are left out because a save takes only size, tiles and objects. The last
    // line also goes without its newline here.
    zd::save_from_tiled(back.dir(), "size\t201\t9\n" + line_of(opened, "tiles") + "\n" + line_of(opened, "objects"),
                        out);
    EXPECT_EQ(back.read("1.pln"), level.read("1.pln"));
    EXPECT_EQ(back.read("1.obj"), level.read("1.obj"));
}

TEST(TiledBridge, ExtensionNamesTheProgramInJavaScriptQuoting) {
    // The path holds two quotes and one backslash; in the script each must have a backslash before
    // it, or the string would end early or lose a character.
    const std::string text = zd::tiled_extension("/opt/my \"tools\"\\zdtool");
    EXPECT_NE(text.find("const zdtool = \"/opt/my \\\"tools\\\"\\\\zdtool\";"), std::string::npos);
    EXPECT_EQ(text.find("const zdtool = \"zdtool\";"), std::string::npos);
    EXPECT_NE(text.find("tiled.registerMapFormat(\"zeltrona\""), std::string::npos);
}

}  // namespace
