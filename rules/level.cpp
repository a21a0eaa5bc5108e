/*
 * Fills the game state from two text files read in step, one number from each per cell, and
 * records where the player, the lifts and the walkers stand. The camera is set last, from the
 * player's cell.
 */
#include <string>

#include "rules/rules.h"

static std::string cell_name(int col, int row) {
    return "column " + std::to_string(col) + ", row " + std::to_string(row);
}

// The prizes are added to the count already in `game`, and without a player in the level its old
// position stays, so the state should be fresh before the call.
void load_level() {
    open_text(kLevelTileFile, 1);
    open_text(kLevelObjectFile, 2);
    int16 liftCount = 0, walkerCount = 0;
    // Columns are the outer loop because the files list the cells column by column.
    for (int col = 0; col < kMapCols; ++col) {
        for (int row = 0; row < kMapRows; ++row) {
            int16& tile = game.tileLayer[col][row];
            int16& object = game.objectLayer[col][row];
            tile = read_int(1);
            object = read_int(2);
            // draw_window paints -1 as an empty cell, while 0 stands for a place off the map and
            // is not painted.
            if (tile == 0) tile = -1;
            switch (object) {
            case PlayerLeft:
            case PlayerRight:
                game.playerCol = static_cast<int16>(col);
                game.playerRow = static_cast<int16>(row);
                game.lives = 10;
                break;
            case Lift:
                // The records have room for ten; an eleventh would land outside them.
                if (liftCount == kMaxLifts)
                    fatal("Subscript out of range", std::string(kLevelObjectFile) + ": an eleventh lift at " + cell_name(col, row) +
                                                        "; a level holds at most ten");
                game.lifts[liftCount++] = LiftRecord{static_cast<int16>(col), static_cast<int16>(row), 1};
                break;
            case Prize:
                ++game.prizesLeft;
                break;
            case WalkerLeft:
            case WalkerRight:
                if (walkerCount == kMaxWalkers)
                    fatal("Subscript out of range", std::string(kLevelObjectFile) + ": an eleventh walker at " + cell_name(col, row) +
                                                        "; a level holds at most ten");
                game.walkers[walkerCount++] = WalkerRecord{static_cast<int16>(col), static_cast<int16>(row), 1};
                break;
            default:
                break;
            }
        }
    }
    close_text(1);
    close_text(2);
    // These are last indexes, not counts: -1 means there are none.
    game.liftLast = static_cast<int16>(liftCount - 1);
    game.walkerLast = static_cast<int16>(walkerCount - 1);
    // Two columns right of the player and one row up: a player in row 5 puts the camera on row 4.
    game.cameraCol = static_cast<int16>(game.playerCol + 2);
    game.cameraRow = static_cast<int16>(game.playerRow - 1);
}
