// --from: the player moved to another column once the level is loaded, and
// the recording's line that replays from there.
#include <gtest/gtest.h>

#include "player/run_facts.h"
#include "player/start_column.h"
#include "tests/support/test_support.h"

namespace {

// The player at column 2, row 5, on the floor. Column 5 is blocked at the
// player's row, column 6 there and above, column 7 all the way.
const LevelDrawing kLevel{{
    ".......#.",
    ".......#.",
    ".......#.",
    ".......#.",
    "......##.",
    "..>..###$",
    ".......#.",
    ".......#.",
    "#########",
}, {}};

TEST(StartColumn, ThePlayerStandsInTheColumnsFreeCellNearestItsRow) {
    const struct {
        int column;
        bool moved;
        int row;  // where the player stands after
    } rows[] = {
        {4, true, 5},    // free at the player's row
        {5, true, 4},    // as near above as below: above, and it falls
        {6, true, 6},    // nearer below
        {7, false, 5},   // nothing free: the level's start stays
        {2, true, 5},    // its own column: it stays
        {200, true, 5},  // the last column
    };
    for (const auto& r : rows) {
        ScratchDir dir;
        start_level(dir, kLevel);
        const int cameraCol = game.cameraCol, cameraRow = game.cameraRow;
        EXPECT_EQ(start_player_at_column(r.column), r.moved) << r.column;
        const int col = r.moved ? r.column : 2;
        EXPECT_EQ(game.playerCol, col) << r.column;
        EXPECT_EQ(game.playerRow, r.row) << r.column;
        EXPECT_EQ(game.objectLayer[col][r.row], PlayerRight) << r.column;
        if (col != 2) {
            EXPECT_EQ(game.objectLayer[2][5], Empty) << "the level's start is left empty";
        }
        EXPECT_EQ(game.cameraCol, cameraCol + col - 2) << r.column;
        EXPECT_EQ(game.cameraRow, cameraRow + r.row - 5) << r.column;
    }
}

TEST(StartColumn, ARecordingFromAColumnSaysSoAndReadsBack) {
    RunFacts f;
    f.watched = true;
    f.fromColumn = 150;
    const std::string header = recording_header(f);
    EXPECT_NE(header.find("# run: assisted (watch, from column 150)\n"), std::string::npos) << header;
    EXPECT_EQ(parse_key_script(header + "1 right\n").fromColumn, 150);
    const struct {
        const char* line;
        int column;
    } lines[] = {
        {"# from: column 0\n", 0},
        {"# from: column 200\n", 200},
        {"# from: column 201\n", -1},  // off the map: a comment like any other
        {"# from: column -3\n", -1},
        {"# from: row 3\n", -1},
        {"1 right\n", -1},
    };
    for (const auto& l : lines) EXPECT_EQ(parse_key_script(l.line).fromColumn, l.column) << l.line;
}

}  // namespace
