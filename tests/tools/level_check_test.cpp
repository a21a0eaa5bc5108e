/*
 * Runs the level checker on folders that differ from a good level in one chosen way. check builds
 * the good level, lets a test change it, writes the files, lets the test spoil those too, and
 * returns the checker's status and text. The tests then expect status 0 for sound levels, or 1
 * with a telling phrase in the text. The good level must stay free of faults, since the other
 * cases start from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/support/scratch.h"
#include "run/level_check.h"
#include "run/level_files.h"
#include "tools/zdtool/pictures.h"

namespace {

// A clean little level: a floor, the player on row 5, two lifts, a walker,
// a prize and one tile, with every file it needs.
zd::LevelFiles clean_level() {
    zd::LevelFiles level;
    // Cells are indexed by column, then row. Code 5 makes the floor along the bottom row, 2 is the
    // player, 3 a lift, 10 a walker and 7 the prize.
    for (int c = 0; c < zd::kCols; ++c) level.object[c][8] = 5;
    level.object[3][5] = 2;
    level.object[10][4] = 3;
    level.object[20][4] = 3;
    level.object[30][7] = 10;
    level.object[40][7] = 7;
    // The missing and wrong-size picture cases rely on this one tile having code 4.
    level.tile[5][7] = 4;
    return level;
}

void write_files(const Scratch& s, const zd::LevelFiles& level) {
    zd::write_level_files(level, s.dir());
    zd::IndexedImage tile;
    tile.width = tile.height = 21;
    // 441 is 21 * 21, the full tile in one colour.
    tile.pixels.assign(441, 30);
    for (int t = 1; t <= 9; ++t) s.write(std::to_string(t) + ".GRD", zd::canonical_grd(tile));
    int values[21][21] = {};
    values[10][10] = 40;
    // All ten sprites are written, though the level does not use every code; one dot in the middle
    // is enough of a picture.
    for (int o = 1; o <= 10; ++o) s.write(std::to_string(o) + ".spr", zd::canonical_spr(values));
    // Two notes after their count, both within the allowed range.
    s.write("1.sng", "2\r\n440\r\n660\r\n");
}

struct Outcome {
    int status;
    std::string text;
};

// change works on the level in memory, before anything is written. files runs after the writing,
// so it can delete or replace single files. With no files function the folder is left as written.
Outcome check(const std::function<void(zd::LevelFiles&)>& change,
              const std::function<void(const Scratch&)>& files = nullptr) {
    Scratch s;
    zd::LevelFiles level = clean_level();
    change(level);
    write_files(s, level);
    if (files) files(s);
    std::ostringstream out;
    const int status = zd::check_level(s.dir(), out);
    return {status, out.str()};
}

TEST(LevelCheck, CleanLevelPasses) {
    const Outcome o = check([](zd::LevelFiles&) {});
    EXPECT_EQ(o.status, 0) << o.text;
    EXPECT_NE(o.text.find("is fine"), std::string::npos) << o.text;
}

TEST(LevelCheck, EachFaultIsNamedInPlainWords) {
    using L = zd::LevelFiles;
    struct Case {
        const char* what;
        // Changes add to the clean level's two lifts and one walker, so five more lifts make seven
        // and ten more walkers make eleven. The second player has code 1 and the first code 2;
        // both count.
        std::function<void(L&)> change;
        // Null where the change to the level is the whole fault. The 9.spr case shows that a level
        // holding only the walker of code 10 needs the picture of code 9 as well.
        std::function<void(const Scratch&)> files;
        // A piece of the message, not all of it, so the wording around it may change.
        const char* expected;
    } cases[] = {
        {"no player", [](L& l) { l.object[3][5] = 0; }, nullptr, "There is no player"},
        {"two players", [](L& l) { l.object[50][7] = 1; }, nullptr, "There are 2 player cells"},
        {"start row", [](L& l) { l.object[3][5] = 0; l.object[3][4] = 2; }, nullptr, "starts on row 4"},
        {"three lifts", [](L& l) { l.object[60][3] = 3; }, nullptr, "shares a factor with 21"},
        {"seven lifts",
         [](L& l) { for (int c = 60; c < 65; ++c) l.object[c][3] = 3; }, nullptr, "6 of them never move"},
        {"eleven lifts",
         [](L& l) { for (int c = 60; c < 69; ++c) l.object[c][3] = 3; }, nullptr, "refuses the level"},
        {"eleven walkers",
         [](L& l) { for (int c = 60; c < 70; ++c) l.object[c][6] = 9; }, nullptr, "11 walkers"},
        {"no prize", [](L& l) { l.object[40][7] = 0; }, nullptr, "There is no prize"},
        {"odd tile", [](L& l) { l.tile[7][2] = 12; }, nullptr, "Tile code 12 is not one of 0 to 9"},
        {"odd object", [](L& l) { l.object[7][2] = 11; }, nullptr, "Object code 11 is not one of 0 to 10"},
        {"lift on the edge", [](L& l) { l.object[20][4] = 0; l.object[20][0] = 3; }, nullptr, "row 0 or 8"},
        {"missing tile picture", [](L&) {}, [](const Scratch& s) { std::remove(s.path("4.GRD").c_str()); },
         "4.GRD is missing"},
        {"wrong tile size", [](L&) {},
         [](const Scratch& s) {
             // A well-formed file of 10 * 10 pixels, so that only its size is at fault.
             zd::IndexedImage small;
             small.width = small.height = 10;
             small.pixels.assign(100, 1);
             s.write("4.GRD", zd::canonical_grd(small));
         },
         "10 by 10 pixels"},
        {"missing sprite", [](L&) {}, [](const Scratch& s) { std::remove(s.path("7.spr").c_str()); },
         "7.spr is missing"},
        {"the other walker sprite", [](L&) {}, [](const Scratch& s) { std::remove(s.path("9.spr").c_str()); },
         "9.spr is missing"},
        {"short sprite", [](L&) {}, [](const Scratch& s) { s.write("3.spr", "1,2,3\r\n"); },
         "3.spr cannot be read as 441 numbers"},
        {"tune note too low", [](L&) {}, [](const Scratch& s) { s.write("1.sng", "2\r\n440\r\n40\r\n"); },
         "outside 57 to 32762 Hz"},
        {"no level", [](L&) {}, [](const Scratch& s) { std::remove(s.path("1.obj").c_str()); },
         "cannot be read: File not found"},
    };
    for (const Case& c : cases) {
        const Outcome o = check(c.change, c.files);
        // The full text is printed on a failure, as another fault may have been reported instead.
        EXPECT_EQ(o.status, 1) << c.what << "\n" << o.text;
        EXPECT_NE(o.text.find(c.expected), std::string::npos) << c.what << "\n" << o.text;
    }
}

TEST(LevelCheck, LiftCountsThatLetEveryLiftMovePass) {
    // None of these totals has the factor 3 or 7 in common with 21, unlike the 3 and 7 lifts
    // refused above. 10 is the largest that passes here, and 11 is refused.
    for (int extra : {0, 2, 3, 6, 8}) {  // 2, 4, 5, 8 and 10 lifts
        const Outcome o = check([extra](zd::LevelFiles& l) {
            // Columns from 60 on are clear of the clean level's own lifts at 10 and 20.
            for (int c = 60; c < 60 + extra; ++c) l.object[c][3] = 3;
        });
        EXPECT_EQ(o.status, 0) << 2 + extra << " lifts\n" << o.text;
    }
}

TEST(LevelCheck, ShippedLevelIsClean) {
    std::ostringstream out;
    // Checks the game folder itself, so a fault brought into the shipped files fails here with the
    // checker's text.
    EXPECT_EQ(zd::check_level(ZD_GAME_DIR, out), 0) << out.str();
}

}  // namespace
