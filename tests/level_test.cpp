/*
 * Checks how load_level turns two text files, 1.pln for the tiles and 1.obj for the objects, into
 * the global game state. Each test writes the files to a scratch directory, calls load_level,
 * which takes and returns nothing, and then reads game and machine. A layer is 1809 values, 201
 * columns of 9 rows stored column by column, so a cell's index is column * 9 + row. Bad input
 * shows as a FatalError with a message and a detail.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_support.h"

namespace {

class Level : public ::testing::Test {
  protected:
    void SetUp() override { fresh_run(); }
    // As a member it is built before SetUp runs and lasts until the test is over, so files written
    // in a test stay there for its load.
    ScratchDir dir;
};

TEST_F(Level, LoadsBothLayersAndDerivesTheStart) {
    // The strings are rows from the top with a character per column, objects first and then tiles.
    // The loader goes down each column instead: the W in column 4 becomes walker 0 and the w in
    // column 6 walker 1.
    write_level(dir, {{
                          "....W....",
                          ".L.......",
                          "...$..w..",
                          "......L..",
                          ".$.......",
                          "..<...>..",
                          "#########",
                      },
                      {"1", "..2", "", "", "", "", "", "", "........9"}});
    load_level();
    EXPECT_EQ(game.tileLayer[0][0], 1);
    EXPECT_EQ(game.tileLayer[2][1], 2);
    EXPECT_EQ(game.tileLayer[8][8], 9);
    EXPECT_EQ(game.tileLayer[5][5], -1);  // 0 in the file is no tile
    // The last player cell read is the player; the other stays as it was.
    EXPECT_EQ(game.playerCol, 6);
    EXPECT_EQ(game.playerRow, 5);
    EXPECT_EQ(game.objectLayer[2][5], PlayerLeft);
    EXPECT_EQ(game.lives, 10);
    // The camera starts two columns right of the player and one row up: 6 + 2 = 8 and 5 - 1 = 4.
    EXPECT_EQ(game.cameraCol, 8);
    EXPECT_EQ(game.cameraRow, 4);
    EXPECT_EQ(game.prizesLeft, 2);
    // Records in reading order: by column, then row.
    EXPECT_EQ(game.liftLast, 1);
    EXPECT_EQ(game.lifts[0].col, 1);
    EXPECT_EQ(game.lifts[0].row, 1);
    EXPECT_EQ(game.lifts[1].col, 6);
    EXPECT_EQ(game.lifts[1].row, 3);
    EXPECT_EQ(game.lifts[1].rowStep, 1);
    // The record after the last used one is still zero; the sum looks at its three fields at once.
    EXPECT_EQ(game.lifts[2].col + game.lifts[2].row + game.lifts[2].rowStep, 0);
    EXPECT_EQ(game.walkerLast, 1);
    EXPECT_EQ(game.walkers[0].col, 4);
    EXPECT_EQ(game.walkers[1].col, 6);
    EXPECT_EQ(game.walkers[1].row, 2);
    EXPECT_EQ(game.walkers[1].colStep, 1);  // every walker starts to the right
    EXPECT_EQ(game.stepCol + game.stepRow + game.cameraStep, 0);
    EXPECT_EQ(machine.files[1].file, nullptr);
    EXPECT_EQ(machine.files[2].file, nullptr);
}

TEST_F(Level, ALevelWithoutActorsLeavesTheirCountsEmpty) {
    write_level(dir, {{"#"}, {}});
    load_level();
    EXPECT_EQ(game.lives, 0);
    EXPECT_EQ(game.playerCol, 0);
    // The same offsets from a player left at 0, 0 give 2 and -1; the row is not held inside the
    // level.
    EXPECT_EQ(game.cameraCol, 2);
    EXPECT_EQ(game.cameraRow, -1);
    // These fields hold the index of the last used record, so an empty table is -1, while 0 would
    // mean one record.
    EXPECT_EQ(game.liftLast, -1);
    EXPECT_EQ(game.walkerLast, -1);
    EXPECT_EQ(game.prizesLeft, 0);
}

TEST_F(Level, StoredValuesAreKeptEvenOutsideTheTables) {
    std::vector<int> obj(1809, 0), pln(1809, 0);
    // Index 9 is 1 * 9 + 0, the top of column 1, and index 10 is the row below it.
    obj[9] = 42;
    obj[10] = -7;
    pln[0] = -1;
    pln[1] = 12;
    pln[2] = -5;
    dir.write("1.obj", level_text(obj) + "99,99,99\r\n");  // beyond the 1809th: never read
    dir.write("1.pln", level_text(pln));
    load_level();
    EXPECT_EQ(game.objectLayer[1][0], 42);
    EXPECT_EQ(game.objectLayer[1][1], -7);
    EXPECT_EQ(game.tileLayer[0][0], -1);
    EXPECT_EQ(game.tileLayer[0][1], 12);
    EXPECT_EQ(game.tileLayer[0][2], -5);
}

TEST_F(Level, ACommaAtEachLineEndShiftsTheCells) {
    std::string obj;
    for (int i = 0; i < 1809; ++i) obj.append(i == 0 ? "7" : "0").append(",\r\n");
    dir.write("1.obj", obj);
    dir.write("1.pln", level_text(std::vector<int>(1809, 0)));
    load_level();
    EXPECT_EQ(game.objectLayer[0][0], 7);
    EXPECT_EQ(game.objectLayer[0][1], 0);  // the empty field after the comma
    EXPECT_EQ(game.prizesLeft, 1);
}

struct BadLevel {
    const char* what;
    std::string pln, obj;  // "" means the file is missing
    const char* message;
    const char* names;     // what the report says besides the message
};

// Gives one value per line, all 0 but the one at index. Index 100 is column 11, row 1, as 11 * 9 +
// 1 = 100.
std::string with_cell(int index, const std::string& value) {
    std::string s;
    for (int i = 0; i < 1809; ++i) s += (i == index ? value : "0") + "\r\n";
    return s;
}

TEST_F(Level, BadFilesStopWithTheirMessage) {
    const std::string good = level_text(std::vector<int>(1809, 0));
    std::string elevenLifts = good;
    {
        std::vector<int> obj(1809, 0);
        // One lift in row 4 of each of columns 0 to 10, so the eleventh is at column 10, the place
        // the report must name.
        for (int i = 0; i < 11; ++i) obj[i * 9 + 4] = 3;
        elevenLifts = level_text(obj);
    }
    std::string elevenWalkers;
    {
        std::vector<int> obj(1809, 0);
        // Alternates the two walker codes, 9 and 10, since both fill the same ten records.
        for (int i = 0; i < 11; ++i) obj[i * 9 + 2] = 9 + (i % 2);
        elevenWalkers = level_text(obj);
    }
    // With both files missing the report names 1.pln, so the tiles come first. A Ctrl-Z ends the
    // text as DOS would, though more values follow, and 40000 is over the int16 limit of 32767.
    const BadLevel cases[] = {
        {"both missing", "", "", "File not found", "1.pln"},
        {"objects missing", good, "", "File not found", "1.obj"},
        {"tiles missing", "", good, "File not found", "1.pln"},
        {"short tiles", good.substr(0, good.size() - 10), good, "Input past end of file", "1.pln"},
        {"short objects", good, "0,0,0\r\n", "Input past end of file", "1.obj"},
        {"Ctrl-Z in the middle", good, good.substr(0, 400) + "\x1a" + good.substr(400), "Input past end of file",
         "1.obj"},
        {"value of 40000", good, with_cell(100, "40000"), "Overflow", "1.obj"},
        {"eleven lifts", good, elevenLifts, "Subscript out of range", "lift at column 10, row 4"},
        {"eleven walkers", good, elevenWalkers, "Subscript out of range", "walker at column 10, row 2"},
    };
    for (const BadLevel& c : cases) {
        fresh_run();
        // The directory is shared by all the cases, so the files of the case before must go, or a
        // "missing" case would find them.
        std::remove("1.pln");
        std::remove("1.obj");
        if (!c.pln.empty()) dir.write("1.pln", c.pln);
        if (!c.obj.empty()) dir.write("1.obj", c.obj);
        // Stays empty if load_level does not throw, and then the comparison with the message
        // fails.
        std::string detail;
        try {
            load_level();
        } catch (const FatalError& e) {
            detail = std::string(e.message) + " / " + e.detail;
        }
        EXPECT_EQ(detail.substr(0, std::string(c.message).size()), c.message) << c.what << ": " << detail;
        EXPECT_NE(detail.find(c.names), std::string::npos) << c.what << ": " << detail;
        // A load that stops midway may leave its files open; closing both keeps one case from
        // disturbing the next.
        for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    }
}

TEST_F(Level, AnEleventhLiftOrWalkerIsRefusedBeforeItIsStored) {
    // Ten of each, then one more: the ten records hold the first ten, and
    // what lies after the lift records (the walkers') is untouched.
    for (const int16 code : {int16{Lift}, int16{WalkerRight}}) {
        fresh_run();
        std::vector<int> obj(1809, 0);
        for (int i = 0; i < 11; ++i) obj[i * 9 + 4] = code;
        dir.write("1.obj", level_text(obj));
        dir.write("1.pln", level_text(std::vector<int>(1809, 0)));
        EXPECT_EQ(ending_of([] { load_level(); }), "fatal: Subscript out of range") << code;
        for (int i = 0; i < 10; ++i) {
            const int16 col = code == Lift ? game.lifts[i].col : game.walkers[i].col;
            const int16 row = code == Lift ? game.lifts[i].row : game.walkers[i].row;
            EXPECT_EQ(col, i) << "record " << i << " of code " << code;
            EXPECT_EQ(row, 4) << "record " << i << " of code " << code;
        }
        // Checked for lifts only: in the walker case walkers[0] is rightly in use, with row 4.
        if (code == Lift) {
            EXPECT_EQ(game.walkers[0].col, 0) << "the eleventh lift spilled into the walker records";
            EXPECT_EQ(game.walkers[0].row, 0) << "the eleventh lift spilled into the walker records";
            EXPECT_EQ(game.walkers[0].colStep, 0) << "the eleventh lift spilled into the walker records";
        }
        for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    }
}

// Bytes this process has read from files so far, as the kernel counts them.
long long bytes_read_so_far() {
    // The file is made of name and value pairs. The count runs over the whole life of the process,
    // so only the difference of two calls means something; -1 says that it could not be read.
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

TEST_F(Level, AManyMegabyteFileIsReadOnlyAsFarAsNeeded) {
    const std::string good = level_text(std::vector<int>(1809, 0));
    // The valid layer comes first and the filler after it, so a loader that stops at the 1809th
    // value never needs the rest.
    std::string big = good;
    big.reserve(good.size() + (32 << 20));
    while (big.size() < (32u << 20)) big += "12345,";
    dir.write("1.pln", big);
    dir.write("1.obj", good);
    const long long before = bytes_read_so_far();
    if (before < 0) GTEST_SKIP() << "no /proc/self/io to count the bytes read";
    load_level();
    const long long read = bytes_read_so_far() - before;
    // The last cell, 200 * 9 + 8 = 1808 counted from 0: the layer was read to its end.
    EXPECT_EQ(game.tileLayer[200][8], -1);
    // 1 MiB leaves ample room for read buffers, yet is far below the 32 MiB a full read would
    // cost.
    EXPECT_LT(read, 1 << 20) << "the loader read " << read << " bytes of a 32 MiB file for two small layers";
}

}  // namespace
