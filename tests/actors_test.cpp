/*
 * Drives update_lifts and update_walkers call by call on small drawn levels, and checks the actor
 * records, the object layer, the lives, the tones and the random stream. Both functions work on
 * the shared globals, so each test loads a level before it updates anything. Where the very next
 * call has to move an actor, the test sets liftTick or the random state first; elsewhere it runs
 * enough frames for the actors' turns to come round.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/support/test_support.h"

namespace {

class Actors : public ::testing::Test {
  protected:
    ScratchDir dir;
    // Rows run from the top down and a character's place in its string is its column: an "L" as
    // the fourth string puts a lift at column 0, row 3. The second drawing is left empty.
    void load(const std::vector<std::string>& objects) { start_level(dir, {objects, {}}); }
};

// A row of `n` lifts on row 4 with free cells around them.
std::vector<std::string> lifts_map(int n) {
    std::string row4;
    for (int i = 0; i < n; ++i) row4 += ".L";
    return {"", "", "", "", row4};
}

TEST_F(Actors, OnlySomeLiftsMoveWhenTheirCountSharesAFactorWithTwentyOne) {
    struct Case {
        int lifts;
        std::set<int> moving;
    };
    // The sets fit a turn that passes to the next lift each frame and a move on one frame in 21.
    // With 6 lifts the moving turn shifts by 21 mod 6 = 3, so only 0 and 3 get it; with 10 it
    // shifts by 1 and reaches them all.
    for (const Case& c : {Case{1, {0}}, Case{2, {0, 1}}, Case{3, {0}}, Case{4, {0, 1, 2, 3}}, Case{6, {0, 3}},
                          Case{7, {0}}, Case{10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
        load(lifts_map(c.lifts));
        std::set<int> moved;
        // 630 frames hold 30 moves, three for each of ten lifts.
        for (int frame = 0; frame < 21 * 10 * 3; ++frame) {
            int16 rows[kMaxLifts];
            for (int i = 0; i < kMaxLifts; ++i) rows[i] = game.lifts[i].row;
            update_lifts();
            for (int i = 0; i < kMaxLifts; ++i)
                if (game.lifts[i].row != rows[i]) moved.insert(i);
        }
        EXPECT_EQ(moved, c.moving) << c.lifts << " lifts";
    }
}

TEST_F(Actors, ALiftShuttlesBetweenRowsOneAndSeven) {
    load({"", "", "", "L"});
    std::vector<int> rows;
    // One move in 21 frames makes 16 moves, as many as the rows expected below.
    for (int frame = 0; frame < 21 * 16; ++frame) {
        const int before = game.lifts[0].row;
        update_lifts();
        // The record and the layer must agree after every call, also on the frames where nothing
        // moves.
        ASSERT_EQ(game.objectLayer[0][game.lifts[0].row], Lift);
        if (game.lifts[0].row != before) rows.push_back(game.lifts[0].row);
        if (before != game.lifts[0].row) {
            EXPECT_EQ(game.objectLayer[0][before], Empty);
        }
    }
    EXPECT_EQ(rows, (std::vector<int>{4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(liftState.liftCursor, 0);
}

TEST_F(Actors, ALiftTurnsBackFromThePlayerAndOverwritesWhatIsBehind) {
    load({"", "", "", "", "$", "L", "", "", ""});
    game.lifts[0].rowStep = -1;
    game.objectLayer[0][4] = PlayerRight;  // the player stands on the lift
    game.objectLayer[0][6] = Prize;        // and a prize lies below it
    // At 20 the next call is the one that moves the lift, with no need to run 20 idle frames.
    liftState.liftTick = 20;
    update_lifts();
    // Turning and stepping happen in the same call, and the cell behind is not looked at: the lift
    // goes from 5 to 6 over the prize.
    EXPECT_EQ(game.lifts[0].row, 6);
    EXPECT_EQ(game.lifts[0].rowStep, 1);
    EXPECT_EQ(game.objectLayer[0][6], Lift);
    EXPECT_EQ(game.objectLayer[0][5], Empty);
}

TEST_F(Actors, ALiftMovesOnlyIntoAnEmptyCell) {
    struct Case {
        int16 below;  // the code in the cell the lift is about to enter
        bool moves;
    };
    // Negative codes stop a lift just as objects do, though a walker walks on over them.
    for (const Case c : {Case{Empty, true}, Case{-1, false}, Case{-5, false}, Case{-32768, false}, Case{Prize, false},
                         Case{PlayerLeft, false}}) {
        load({"", "", "", "L"});
        game.objectLayer[0][4] = c.below;
        liftState.liftTick = 20;
        update_lifts();
        // From row 3 a free cell takes the lift down to 4; a blocked one sends it up to 2 in the
        // same call.
        EXPECT_EQ(game.lifts[0].row, c.moves ? 4 : 2)
            << "a lift " << (c.moves ? "moves into" : "turns back from") << " a cell of code " << c.below;
        EXPECT_EQ(game.lifts[0].rowStep, c.moves ? 1 : -1) << c.below;
        if (!c.moves) {
            EXPECT_EQ(game.objectLayer[0][4], c.below) << "what the lift turned from stays";
        }
    }
}

TEST_F(Actors, LiftsOnTheEdgeRowsStayOnTheMap) {
    // Placed on row 8 it turns at once; placed on row 0 over a plain it holds.
    load({"..L", "..#", "", "", "", "", "", "", "L"});
    // 840 frames make 40 moves, shared in turn by the two lifts.
    for (int frame = 0; frame < 21 * 40; ++frame) {
        update_lifts();
        for (int i = 0; i <= game.liftLast; ++i) {
            ASSERT_GE(game.lifts[i].row, 0);
            ASSERT_LE(game.lifts[i].row, 8);
        }
    }
}

TEST_F(Actors, NoLiftsNoWork) {
    load({"", "", "", "", "", ">", "#"});
    update_lifts();
    EXPECT_EQ(liftState.liftCursor, 0);
    EXPECT_EQ(liftState.liftTick, 0);
}

TEST_F(Actors, WalkersTurnAtObjectsAndAtTheEnds) {
    load({"", "", "", "", "", "", "", "....W#", "##############"});
    game.walkers[0].colStep = 1;
    update_walkers();
    EXPECT_EQ(game.walkers[0].colStep, -1);
    // Looked up at the walker's present column, since a random step may already have taken it away
    // from where it turned.
    EXPECT_EQ(game.objectLayer[game.walkers[0].col][7], WalkerLeft);

    // Near the ends: the next column 1 or 199 already turns it.
    for (int col : {2, 198}) {
        load({"", "", "", "", "", "", "", "", ""});
        // walkerLast is the index of the last walker, so 0 makes the one written by hand below
        // count.
        game.walkerLast = 0;
        game.walkers[0] = {static_cast<int16>(col), 7, static_cast<int16>(col == 2 ? -1 : 1)};
        update_walkers();
        EXPECT_EQ(game.walkers[0].colStep, col == 2 ? 1 : -1) << col;
    }
}

TEST_F(Actors, AWalkerWalksOnOverCodesBelowOneAndTurnsAtTheRest) {
    struct Case {
        int16 ahead;
        bool turns;
    };
    for (const Case c : {Case{Empty, false}, Case{-1, false}, Case{-4, false}, Case{-32768, false}, Case{Plain, true},
                         Case{WalkerLeft, true}, Case{11, true}}) {
        load({"", "", ">", "", "", "", "", "....W", "##########"});
        game.objectLayer[5][7] = c.ahead;
        // Without a fixed draw the walker would step only about one time in ten and its column
        // could not be foretold.
        machine.randomState = state_before(0);  // the step draw is 0: the walker steps
        update_walkers();
        EXPECT_EQ(game.walkers[0].colStep, c.turns ? -1 : 1)
            << "a walker facing code " << c.ahead << (c.turns ? " turns" : " keeps going: it is no wall");
        // From column 4 it steps the way it then faces: back to 3 after a turn, otherwise on to 5.
        EXPECT_EQ(game.walkers[0].col, c.turns ? 3 : 5) << c.ahead;
        EXPECT_EQ(game.lives, 10) << c.ahead;
    }
}

TEST_F(Actors, AWalkerAtThePlayerHurtsStepsBackAndDrawsItsEffect) {
    load({"", "", "", "", "", "", "", ".....W>", "########"});
    update_walkers();
    EXPECT_EQ(game.lives, 9);
    EXPECT_LE(game.walkers[0].col, 5);  // one back, and perhaps the one-in-ten forward again
    // One effect is 21 tones, and tone 10 is the bottom of its sweep, 100 * n + 150. Effects 3, 4
    // and 5 give the three pitches below.
    ASSERT_EQ(toneCalls.size(), 21u);
    const int base = toneCalls[10].frequency;
    EXPECT_TRUE(base == 450 || base == 550 || base == 650) << base;
}

TEST_F(Actors, WalkerDrawsComeInOrderEffectThenMove) {
    load({"", "", "", "", "", "", "", ".....W>", "########"});
    const std::uint32_t s0 = machine.randomState;
    update_walkers();
    const std::uint32_t after = machine.randomState;
    // Winding the generator back and drawing again gives the very numbers the update used, so the
    // results can be worked out from them.
    machine.randomState = s0;
    const float effectDraw = random_unit();
    const float moveDraw = random_unit();
    EXPECT_EQ(machine.randomState, after) << "exactly two draws";
    // A draw of 0.5 gives 3 + 1 = effect 4, whose base is 550 Hz.
    const int expectedEffect = 3 + static_cast<int>(effectDraw * 3);
    EXPECT_EQ(toneCalls[10].frequency, 100 * expectedEffect + 150);
    // Hitting the player puts the walker back from 5 to 4; a move draw below 0.1 then brings it
    // forward to 5 again.
    EXPECT_EQ(game.walkers[0].col, moveDraw * 20 < 2 ? 5 : 4);
}

TEST_F(Actors, WalkersCreepOneStepInTenAndNeverLeaveTheMap) {
    load({"W", "", "", "", "", "", "", "", "..........................................W"});
    long steps = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        const int16 before = game.walkers[1].col;
        update_walkers();
        steps += game.walkers[1].col != before;
        for (int i = 0; i <= game.walkerLast; ++i) {
            ASSERT_GE(game.walkers[i].col, 0);
            ASSERT_LE(game.walkers[i].col, 200);
        }
    }
    // 10000 handlings of walker 1, one move in ten on average.
    EXPECT_GT(steps, 800);
    // About 1000 steps are expected with a standard deviation near 30, so the bounds lie more than
    // six deviations away.
    EXPECT_LT(steps, 1200);
}

TEST_F(Actors, NoWalkersNoDraws) {
    load({"", "", "", "", "", ">", "#"});
    const std::uint32_t s0 = machine.randomState;
    update_walkers();
    // A stray draw here would shift every later draw of the run.
    EXPECT_EQ(machine.randomState, s0);
    EXPECT_EQ(walkerState.walkerCursor, 0);
}

}  // namespace
