/*
 * Plays single frames on tiny drawn maps and checks what update_player() did to the global game
 * state. A map is a list of strings, one per row from row 0 with one character per column, while
 * objectLayer is indexed column first. A typical test loads a level, presets what the frame
 * depends on (gravityTick, randomState or lives), presses keys, updates, and reads position,
 * lives, tones or the ending text. Presets must follow load(), because it starts the level over.
 */
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

// Sets the random state so that the next draw is below 0.2 (or not).
void next_draw_below_a_fifth(bool below) {
    // Searches upwards from 0 for a state whose successor lies on the wanted side of 0.2 * 2^24 =
    // 3355443.2, so a successor of 3355443 still counts as below. The state before the draw is
    // stored, because the draw steps the generator first.
    for (std::uint32_t s = 0;; ++s) {
        const std::uint32_t next = next_random_state(s);
        if ((next < 0.2 * 16777216) == below) {
            machine.randomState = s;
            return;
        }
    }
}

// Gives 21 tones that fall by 2 to a middle and rise again: for n = 2, i = -20 gives 20 + 200 +
// 150 = 370, i = 0 gives 350 and i = 20 is back at 370.
std::vector<int> sweep(int n) {
    std::vector<int> f;
    for (int i = -20; i <= 20; i += 2) f.push_back(std::abs(i) + 100 * n + 150);
    return f;
}

// A test may call load() repeatedly; the table tests count on it to give each case ten lives and
// an empty tone list.
class Player : public ::testing::Test {
  protected:
    ScratchDir dir;
    void load(const std::vector<std::string>& objects) { start_level(dir, {objects, {}}); }
    // One player update with the given keys waiting.
    void update(std::initializer_list<const char*> keys = {}) {
        for (const char* k : keys) press(k);
        update_player();
    }
    // Column first, then row, as in objectLayer[col][row]; expected pairs must be written the same
    // way round.
    std::pair<int, int> at() const { return {game.playerCol, game.playerRow}; }
};

// A key against the current facing spends its update on the turn, so reversing takes two presses.
// Both the facing and the object code in the player's cell must change on the turn.
TEST_F(Player, TurnsBeforeItSteps) {
    load({"", "", "", "", "", "...>...", "#######"});
    update({"left"});
    EXPECT_EQ(at(), std::make_pair(3, 5));
    EXPECT_EQ(player.facing, PlayerLeft);
    EXPECT_EQ(game.objectLayer[3][5], PlayerLeft);
    update({"left"});
    EXPECT_EQ(at(), std::make_pair(2, 5));
    EXPECT_EQ(game.objectLayer[3][5], Empty);
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(2, 5));
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(3, 5));
}

// The map says left, yet one right key already steps from column 3 to 4. Had the facing come from
// the file, that key would only have turned the player.
TEST_F(Player, FacesRightFromTheFirstUpdateWhateverTheFileSaid) {
    load({"", "", "", "", "", "...<...", "#######"});
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(4, 5));
    EXPECT_EQ(game.objectLayer[4][5], PlayerRight);
}

TEST_F(Player, RepeatedKeysEmptyThreeMoreFromTheBuffer) {
    load({"", "", "", "", "", "...>.....", "#########"});
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(4, 5));
    // Of these five keys the next update reads one and, as it repeats the last key, drops three: 5
    // - 1 - 3 leaves one waiting.
    for (int i = 0; i < 5; ++i) press("right");
    update();  // same key as last time: three more thrown away
    EXPECT_EQ(at(), std::make_pair(5, 5));
    EXPECT_EQ(keys_waiting(), 1);
}

struct JumpCase {
    const char* what;
    std::vector<std::string> map;
    // The first row is climbed in that same update, so 3 left over means four rows in all, and 6
    // after a spring means seven.
    int jumpFrames;        // after the update that reads the key
    std::vector<int> tones;
    int rowAfter;
};

TEST_F(Player, JumpsNeedSomethingUnderfootExceptOnTheFloor) {
    const JumpCase cases[] = {
        {"from a plain", {"", "", "", "", "", "...>", "...#"}, 3, sweep(2), 4},
        {"from a spring", {"", "", "", "", "", "...>", "...S"}, 6, sweep(5), 4},
        {"from a walker", {"", "", "", "", "", "...>", "...w"}, 3, sweep(2), 4},
        {"in the air", {"", "", "", "", "", "...>", "...."}, 0, {}, 5},
        {"on the floor row", {"", "", "", "", "", "", "", "", "...>"}, 3, sweep(2), 7},
    };
    for (const JumpCase& c : cases) {
        load(c.map);
        update({"up"});
        EXPECT_EQ(player.jumpFrames, c.jumpFrames) << c.what;
        EXPECT_EQ(frequencies(), c.tones) << c.what;
        EXPECT_EQ(game.playerRow, c.rowAfter) << c.what;
    }
}

// Rows go 5, 4, 3, 2 over three updates. The fourth meets the plain but still uses up the last
// jump frame, so the jump isn't resumed later.
TEST_F(Player, AJumpRisesOneRowAFrameAndABlockedRowIsLost) {
    load({"", "...#", "", "", "", "...>", "...#"});
    update({"up"});
    update();
    update();
    EXPECT_EQ(game.playerRow, 2);
    update();  // the plain on row 1 is in the way
    EXPECT_EQ(game.playerRow, 2);
    EXPECT_EQ(player.jumpFrames, 0);
}

TEST_F(Player, FallsOneRowOnEveryFortyFirstFrame) {
    load({"", "", "...>", "", "", "", "", "", "#########"});
    for (int i = 1; i <= 40; ++i) update();
    EXPECT_EQ(game.playerRow, 2);
    EXPECT_EQ(player.gravityTick, 40);
    // The 41st update finds the tick at 40, makes the fall step and sets the tick back to 0.
    update();
    EXPECT_EQ(game.playerRow, 3);
    EXPECT_EQ(player.gravityTick, 0);
}

TEST_F(Player, AStepWithAFallStepMovesDiagonally) {
    load({"", "", "...>", "", "", "", "", "", "#########"});
    // Presetting 40 makes the very next update a fall frame. Side step and fall are joined into
    // one move, from (3, 2) to (4, 3).
    player.gravityTick = 40;
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(4, 3));
}

// On row 8 the fall aims at row 9, outside the map, and the combined move is refused whole, side
// step included. The next frame has no fall, so the same key works.
TEST_F(Player, OnTheFloorRowAFallFrameLosesTheSideStep) {
    load({"", "", "", "", "", "", "", "", "...>"});
    player.gravityTick = 40;
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(3, 8));
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(4, 8));
}

TEST_F(Player, AtTheMapEdgeAnOutwardStepDropsTheFallToo) {
    load({"", "", ">", "", "", "", "", "", "#"});
    // Uses up the turn, since the player starts facing right; only the second left is a step,
    // aimed at (-1, 3). Row 3 below is free, but the player doesn't fall there.
    update({"left"});
    player.gravityTick = 40;
    update({"left"});
    EXPECT_EQ(at(), std::make_pair(0, 2));
}

TEST_F(Player, EveryCodeBelowOneIsFreeToMoveInto) {
    struct Case {
        int16 code;
        bool free;
    };
    // A level file may hold any code; only 1 and above stand in the way.
    for (const Case c : {Case{0, true}, Case{-1, true}, Case{-7, true}, Case{-32768, true}, Case{Plain, false},
                         Case{11, false}}) {
        load({"", "", "", "", "", "...>", "#####"});
        game.objectLayer[4][5] = c.code;
        update({"right"});
        EXPECT_EQ(at(), c.free ? std::make_pair(4, 5) : std::make_pair(3, 5))
            << "object code " << c.code << (c.free ? " must let the player in" : " must stop the player");
    }
}

// The raise lifts the player from row 5 to 4 before the step, so it arrives above the lift and the
// lift's own cell is not overwritten.
TEST_F(Player, WalkingIntoALiftRaisesThePlayerOntoIt) {
    load({"", "", "", "", "", "...>L", "#####"});
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(4, 4));
    EXPECT_EQ(game.objectLayer[4][5], Lift);
}

// The raise happens first and is kept: the player goes to (3, 4), then the plain at (4, 4) stops
// the side step.
TEST_F(Player, ABlockedRaiseLeavesThePlayerOneRowUpInItsColumn) {
    load({"", "", "", "", "....#", "...>L", "#####"});
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(3, 4));
    EXPECT_EQ(game.objectLayer[3][4], PlayerRight);
}

// The raise to row 3 and the fall step of one row cancel out, leaving the player on row 4.
TEST_F(Player, FallingOntoALiftStaysOnTop) {
    load({"", "", "", "", "...>", "...L", "####"});
    player.gravityTick = 40;
    update();
    EXPECT_EQ(at(), std::make_pair(3, 4));
}

// The raise depends on the lift records, not on the object code. Without a record the cell is just
// an obstacle.
TEST_F(Player, ACellWithLiftCodeButNoLiftRecordDoesNotRaise) {
    load({"", "", "", "", "", "...>", "####"});
    game.objectLayer[4][5] = Lift;
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(3, 5));
}

TEST_F(Player, NoRaiseAboveTheTopRow) {
    load({"...>L", "#####"});
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(3, 0));
    // A jump from row 1 into a lift on row 0 aims above the map: no move.
    load({"...L", "...>", "...#"});
    update({"up"});
    EXPECT_EQ(at(), std::make_pair(3, 0));  // raised, then the move is blocked
    EXPECT_EQ(game.objectLayer[3][0], PlayerRight);
}

struct PushCase {
    const char* what;
    std::vector<std::string> map;
    const char* key;       // nullptr: the fall step pushes
    bool lucky;            // the draw falls in the one-in-five
    // Listed by column and then row, the order in which the scan below collects them.
    std::vector<std::pair<int, int>> blocksAfter;
    std::pair<int, int> playerAfter;
    std::vector<std::pair<int, int>> hazardsAfter = {};
};

// A block moves only when the push is vertical, the draw is lucky and the cell beyond is free or a
// hazard. The player then enters the vacated cell in the same update; otherwise both stay put.
TEST_F(Player, BlocksMoveStraightUpOrDownOneTimeInFive) {
    const PushCase cases[] = {
        {"up into a free cell", {"", "", "", "", "...B", "...>", "...#"}, "up", true, {{3, 3}}, {3, 4}},
        {"up, unlucky", {"", "", "", "", "...B", "...>", "...#"}, "up", false, {{3, 4}}, {3, 5}},
        {"up into a hazard", {"", "", "", "...H", "...B", "...>", "...#"}, "up", true, {}, {3, 4}, {{3, 3}}},
        {"up against a plain", {"", "", "", "...#", "...B", "...>", "...#"}, "up", true, {{3, 4}}, {3, 5}},
        {"up against the top edge", {"...B", "...>", "...#"}, "up", true, {{3, 0}}, {3, 1}},
        {"sideways", {"", "", "", "", "", "...>B", "#####"}, "right", true, {{4, 5}}, {3, 5}},
        {"down by the fall step", {"", "", "", "...>", "...B", "", "", "", ""}, nullptr, true, {{3, 5}}, {3, 4}},
        {"down into the bottom row", {"", "", "", "", "", "", "...>", "...B", ""}, nullptr, true, {{3, 8}}, {3, 7}},
        {"down against the bottom edge", {"", "", "", "", "", "", "", "...>", "...B"}, nullptr, true, {{3, 8}}, {3, 7}},
    };
    for (const PushCase& c : cases) {
        load(c.map);
        if (!c.key) player.gravityTick = 40;
        next_draw_below_a_fifth(c.lucky);
        // Taken after the draw has been arranged, so any difference comes from the update itself.
        // Even the sideways push, which can't succeed, must use up a draw.
        const std::uint32_t before = machine.randomState;
        if (c.key) update({c.key});
        else update();
        EXPECT_NE(machine.randomState, before) << c.what << ": the draw is made every time";
        std::vector<std::pair<int, int>> blocks, hazards;
        // Scans the whole map, so a block left behind or copied to a wrong cell shows up too.
        for (int col = 0; col < kMapCols; ++col)
            for (int row = 0; row < kMapRows; ++row) {
                if (game.objectLayer[col][row] == Block) blocks.emplace_back(col, row);
                if (game.objectLayer[col][row] == Hazard) hazards.emplace_back(col, row);
            }
        EXPECT_EQ(blocks, c.blocksAfter) << c.what;
        EXPECT_EQ(hazards, c.hazardsAfter) << c.what << ": a block pushed into a hazard goes, the hazard stays";
        EXPECT_EQ(at(), c.playerAfter) << c.what;
    }
}

// Landing costs one of ten lives and bounces the player to two rows above the hazard: from row 4
// over a hazard on row 5 it ends on row 3, keeping any side step. From the side or from below a
// hazard merely blocks, though the jump still sounds.
TEST_F(Player, HazardsHurtOnlyWhenLandedOn) {
    struct Case {
        const char* what;
        std::vector<std::string> map;
        const char* key;
        bool fall;
        int lives;
        std::pair<int, int> after;
        std::vector<int> tones;
    };
    const Case cases[] = {
        {"landing", {"", "", "", "", "...>", "...H"}, nullptr, true, 9, {3, 3}, sweep(4)},
        {"landing diagonally", {"", "", "", "", "...>", "....H"}, "right", true, 9, {4, 3}, sweep(4)},
        {"walking into", {"", "", "", "", "", "...>H", "#####"}, "right", false, 10, {3, 5}, {}},
        {"jumping into from below", {"", "", "", "", "...H", "...>", "...#"}, "up", false, 10, {3, 5}, sweep(2)},
    };
    for (const Case& c : cases) {
        load(c.map);
        if (c.fall) player.gravityTick = 40;
        if (c.key) update({c.key});
        else update();
        EXPECT_EQ(game.lives, c.lives) << c.what;
        EXPECT_EQ(at(), c.after) << c.what;
        EXPECT_EQ(frequencies(), c.tones) << c.what;
    }
}

// From row 0 the bounce would lead to row -1; the player is held on row 0 and the life is lost all
// the same.
TEST_F(Player, ABounceOnTheTopRowStaysOnTheMap) {
    load({"...>", "...H"});
    player.gravityTick = 40;
    update();
    EXPECT_EQ(at(), std::make_pair(3, 0));
    EXPECT_EQ(game.lives, 9);
}

TEST_F(Player, PrizesAreTakenFromAnyDirection) {
    load({"", "", "", "", "...$", "...>$", "...##", "", "$$"});
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(4, 5));
    // Four prizes are on the map, and only the one stepped on is taken; the one directly above the
    // player stays.
    EXPECT_EQ(game.prizesLeft, 3);
    EXPECT_EQ(frequencies(), sweep(3));
}

TEST_F(Player, TheLastPrizeEndsWithWellDone) {
    load({"", "", "", "", "", "...>$", "#####"});
    const std::string end = ending_of([&] { update({"right"}); });
    EXPECT_EQ(end, "well done");
    std::vector<int> expected = sweep(3);
    const std::vector<int> four = sweep(4);
    expected.insert(expected.end(), four.begin(), four.end());
    EXPECT_EQ(frequencies(), expected);
    // Starts at 1 to compare each tone with its predecessor, which also covers the seam between
    // the prize sweep and the closing sweep.
    for (std::size_t i = 1; i < toneCalls.size(); ++i)
        EXPECT_DOUBLE_EQ(toneCalls[i].start, toneCalls[i - 1].start + 1) << "no silence between tones";
    EXPECT_EQ(game.prizesLeft, 0);
}

TEST_F(Player, EveryEndingWaitsFiveSecondsForAKey) {
    struct Case {
        const char* what;
        std::vector<std::string> map;
        const char* key;
        int lives;
        const char* text;
    };
    const Case cases[] = {
        {"the last prize", {"", "", "", "", "", "...>$", "#####"}, "right", 10, "well done"},
        {"Esc", {"", "", "", "", "", "...>", "####"}, "esc", 10, "game over"},
        {"the last life to a walker", {"", "", "", "", "", "...>W", "#####"}, "right", 1, "game over"},
    };
    for (const Case& c : cases) {
        load(c.map);
        // Set after load(), which hands out ten lives; the walker case needs exactly one left to
        // lose.
        game.lives = static_cast<int16>(c.lives);
        EXPECT_EQ(ending_of([&] { update({c.key}); }), c.text) << c.what;
        ASSERT_EQ(virtualHost.keyWaits, 1) << c.what << ": the closing text waits once, for a key";
        // The PC system timer ticks about 18.2 times a second, and 5 * 18.2 = 91.
        EXPECT_DOUBLE_EQ(virtualHost.lastKeyWaitSeconds / kSystemTickSeconds, 91)
            << c.what << ": five seconds are 91 system ticks";
    }
}

// Esc brings the lives to 0 but doesn't leave the update at once: the fall, the bounce with its
// sweep(4) and the loss to -1 still happen, and only then comes the closing sweep(5).
TEST_F(Player, EscEndsTheGameAtTheEndOfTheSameUpdate) {
    load({"", "", "", "", "...>", "...H"});
    player.gravityTick = 40;
    const std::string end = ending_of([&] { update({"esc"}); });
    EXPECT_EQ(end, "game over");
    EXPECT_EQ(game.lives, -1);  // the bounce cost one more
    std::vector<int> expected = sweep(4);
    const std::vector<int> five = sweep(5);
    expected.insert(expected.end(), five.begin(), five.end());
    EXPECT_EQ(frequencies(), expected);
    EXPECT_EQ(at(), std::make_pair(3, 3));  // the move still happened
}

TEST_F(Player, WalkersBlockAndHurt) {
    load({"", "", "", "", "", "...>W", "#####"});
    update({"right"});
    EXPECT_EQ(at(), std::make_pair(3, 5));
    EXPECT_EQ(game.lives, 9);
    EXPECT_EQ(frequencies(), sweep(5));
    game.lives = 1;
    // No load() comes between the two updates, so the first hit's tones must be dropped by hand.
    toneCalls.clear();
    EXPECT_EQ(ending_of([&] { update({"right"}); }), "game over");
    // One sweep(5) for the hit and another for the game-over ending.
    std::vector<int> twice = sweep(5);
    const std::vector<int> once = sweep(5);
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(frequencies(), twice);
}

TEST_F(Player, NoPlayerMeansGameOverInTheFirstUpdate) {
    load({"", "", "", "", "", "", "#"});
    EXPECT_EQ(ending_of([&] { update(); }), "game over");
}

TEST_F(Player, TheCameraFollowsAndHoldsAtTheEnds) {
    load({"", "", "", "", "", ">", "#"});
    update_camera();
    EXPECT_EQ(game.cameraCol, 4);  // from 2, held inside the map
    game.playerCol = 200;
    // The camera moves one column per update, so 300 updates are ample for the 192 columns from 4
    // to 196. With four columns shown on each side, 196 is the last centre that keeps column 200
    // at the window's edge.
    for (int i = 0; i < 300; ++i) update_camera();
    EXPECT_EQ(game.cameraCol, 196);
    game.playerCol = 198;
    update_camera();
    EXPECT_EQ(game.cameraCol, 196);
    game.playerCol = 100;
    game.cameraCol = 100;
    game.playerCol = 103;
    update_camera();
    EXPECT_EQ(game.cameraCol, 101);
    update_camera();
    EXPECT_EQ(game.cameraCol, 101);  // within two columns: no re-centring
    EXPECT_EQ(game.cameraStep, 0);
}

TEST_F(Player, LiftAtLooksAtAllTenRecords) {
    load({"", "", "", "", "", ">", "#"});
    EXPECT_EQ(lift_at(0, 0), 1);  // unused records sit at column 0, row 0
    EXPECT_EQ(lift_at(5, 5), 0);
    // The last of the ten records, to catch a search that stops one short.
    game.lifts[9] = {5, 5, 1};
    EXPECT_EQ(lift_at(5, 5), 1);
}

}  // namespace
