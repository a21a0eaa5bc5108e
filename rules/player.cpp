/*
 * Turns one key a frame into the player's move and lets the camera follow. update_player gathers a
 * step in stepCol and stepRow from the key, the gravity tick and the running jump, lets the target
 * cell change it or react to it, then writes the player into the object layer and clears the step.
 * update_camera reads the playerCol left by that, so it belongs after it in the frame. Winning and
 * losing both leave through end_with, which does not return.
 */
#include "rules/rules.h"
#include "present/block_text.h"
#include "sound/effects.h"

namespace {

const std::string kRight{'\0', kScanRight};
const std::string kLeft{'\0', kScanLeft};
const std::string kUp{'\0', kScanUp};
const std::string kEsc{kEscChar};

constexpr int16 kJumpFrames = 4;
constexpr int16 kSpringJumpFrames = 7;
constexpr int16 kFallEvery = 40;   // the fall step comes when gravityTick stands at this
constexpr int kBlockPushOdds = 4;  // in 20: a block moves one time in five
constexpr int kCameraSlack = 2;    // columns the player may stray from the camera
constexpr int kWindowReach = 4;    // columns the window shows on each side of the camera

// Where the "well done" and "game over" texts stand.
constexpr int16 kEndTextCol = 5, kEndTextRow = 6, kEndTextScale = 2, kEndTextRamp = 22;
constexpr float kEndWaitSeconds = 5;

[[noreturn]] void end_with(const char* text) {
    closingText = text;
    draw_block_text(kEndTextCol, kEndTextRow, text, kEndTextScale, kEndTextRamp);
    wait_seconds(kEndWaitSeconds);
    end_program();
}

int16& cell(int col, int row) { return game.objectLayer[col][row]; }

}  // namespace

// A key equal to the one of the frame before costs three further reads, whose results are dropped,
// so a held key's repeats are used up faster than one a frame. A changed key costs no extra read.
void damp_key_repeat(const std::string& key) {
    if (key == player.lastKey) {
        read_key();
        read_key();
        read_key();
    }
    player.lastKey = key;
}

// Searches the lift records, not the object layer, and goes through the whole table rather than
// stopping at liftLast.
int16 lift_at(int16 col, int16 row) {
    for (const LiftRecord& lift : game.lifts)
        if (lift.col == col && lift.row == row) return 1;
    return 0;
}

void update_player() {
    GameState& g = game;
    // facing is written into the player's cell at the end of the frame, so it must hold a player
    // code by then.
    if (player.facing == 0) player.facing = PlayerRight;

    const std::string key = read_key();
    damp_key_repeat(key);

    // A key against the facing only turns the player; the same key on a later frame makes the
    // step.
    if (key == kRight) {
        if (player.facing == PlayerRight) g.stepCol = 1;
        else player.facing = PlayerRight;
    } else if (key == kLeft) {
        if (player.facing == PlayerLeft) g.stepCol = -1;
        else player.facing = PlayerLeft;
    } else if (key == kUp) {
        // A jump needs something underfoot, so none starts in mid-air. The bottom row has no cell
        // below to read and counts as ground.
        if (g.playerRow < kBottomRow) {
            const int16 below = cell(g.playerCol, g.playerRow + 1);
            if (below == Spring) {
                player.jumpFrames = kSpringJumpFrames;
                play_effect(kHighEffect);
            } else if (below != Empty) {
                player.jumpFrames = kJumpFrames;
                play_effect(kJumpEffect);
            }
        } else {
            player.jumpFrames = kJumpFrames;
            play_effect(kJumpEffect);
        }
    } else if (key == kEsc) {
        g.lives = 0;
    }

    // The tick runs from 0 to 40, so a fall step comes once in 41 frames.
    if (player.gravityTick == kFallEvery) {
        player.gravityTick = 0;
        g.stepRow = 1;
    } else {
        ++player.gravityTick;
    }

    // Coming after gravity, a running jump overwrites a fall step due on the same frame.
    if (player.jumpFrames > 0) {
        --player.jumpFrames;
        g.stepRow = -1;
    }

    // Emptied before the target is read: without a step the target is this very cell, and it must
    // not show the player's own code.
    cell(g.playerCol, g.playerRow) = Empty;

    // Both steps go together: a jump with a step left at column 0 does not rise either.
    if (!on_map(g.playerCol + g.stepCol, g.playerRow + g.stepRow)) {
        g.stepCol = 0;
        g.stepRow = 0;
    }

    const int targetCol = g.playerCol + g.stepCol;
    const int targetRow = g.playerRow + g.stepRow;
    switch (cell(targetCol, targetRow)) {
    // The step still applies after the raise. Walking from row 4 into a lift on row 4 ends on row
    // 3, above it; falling from row 4 onto a lift on row 5 gives 3 + 1, so the player stays on row
    // 4.
    case Lift:
        // A player on the top row has no row above to be raised into.
        if (lift_at(static_cast<int16>(targetCol), static_cast<int16>(targetRow)) == 1 && g.playerRow > 0)
            --g.playerRow;
        break;
    case Block: {
        const float r = random_unit();
        const int farRow = g.playerRow + 2 * g.stepRow;
        // Blocks move on vertical contact alone. Jumping from row 6 into a block on row 5 looks at
        // row 4: if Empty the block goes there, if Hazard the block vanishes and the hazard stays.
        if (static_cast<long double>(r) * 20 < kBlockPushOdds && farRow >= 0 && farRow < kMapRows && g.stepCol == 0) {
            int16& far = cell(g.playerCol, farRow);
            if (far == Empty) {
                far = Block;
                cell(targetCol, targetRow) = Empty;
            } else if (far == Hazard) {
                cell(targetCol, targetRow) = Empty;
            }
        }
        break;
    }
    case Hazard:
        if (g.stepRow == 1) {
            g.stepRow = -1;
            --g.lives;
            play_effect(kHurtEffect);
        }
        break;
    case Prize:
        cell(targetCol, targetRow) = Empty;
        play_effect(kPrizeEffect);
        --g.prizesLeft;
        if (g.prizesLeft == 0) {
            play_effect(kHurtEffect);
            end_with("well done");
        }
        break;
    case WalkerLeft:
    case WalkerRight:
        --g.lives;
        play_effect(kHighEffect);
        break;
    default:
        break;
    }

    // A raise or a bounce can aim above the map; there is nothing to move into.
    const int moveCol = g.playerCol + g.stepCol;
    const int moveRow = g.playerRow + g.stepRow;
    // Looked up afresh, since the cases above may have changed the row, the step or the cell. A
    // taken prize leaves its cell Empty, so the player enters it on the same frame.
    if (on_map(moveCol, moveRow) && cell(moveCol, moveRow) < 1) {
        g.playerCol = static_cast<int16>(moveCol);
        g.playerRow = static_cast<int16>(moveRow);
    }

    cell(g.playerCol, g.playerRow) = player.facing;
    g.stepCol = 0;
    g.stepRow = 0;

    // Esc ends the game here too, by setting lives to 0 above.
    if (g.lives <= 0) {
        play_effect(kHighEffect);
        end_with("game over");
    }
}

void update_camera() {
    GameState& g = game;
    // With the camera on column 10, a player on 12 leaves it still and one on 13 moves it to 11.
    if (g.playerCol > g.cameraCol + kCameraSlack && g.cameraCol + kCameraSlack < kLastCol) g.cameraStep = 1;
    else if (g.playerCol < g.cameraCol - kCameraSlack && g.cameraCol - kCameraSlack > 0) g.cameraStep = -1;
    g.cameraCol = static_cast<int16>(g.cameraCol + g.cameraStep);
    // The window never shows columns beyond the map's ends.
    if (g.cameraCol + kWindowReach > kLastCol) g.cameraCol = kLastCol - kWindowReach;
    else if (g.cameraCol - kWindowReach < 0) g.cameraCol = kWindowReach;
    g.cameraStep = 0;
}
