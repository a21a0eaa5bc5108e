// The trace keeps what it formatted between frames; each object must still
// be what formatting the state afresh gives, whatever changed since the
// last one and in whatever order.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "run/trace.h"
#include "tests/support/test_support.h"

namespace {

// The trace object formatted the plain way, number by number, and the
// layer hash byte by byte.
std::uint32_t plain_hash(const int16 (&layer)[kMapCols][kMapRows]) {
    // This is 32-bit FNV-1a: each byte is mixed in by XOR before the multiplication, which wraps
    // modulo 2^32.
    std::uint32_t h = 2166136261u;
    for (const auto& column : layer)
        for (const int16 cell : column) {
            // The cast to 16 bits stops sign extension: -1 gives the bytes 0xFF and 0xFF, where a
            // widened -1 would leave far more than a byte after the shift. The low byte goes
            // first, so 0x1234 is hashed as 0x34, then 0x12.
            const unsigned v = static_cast<std::uint16_t>(cell);
            h = (h ^ (v & 0xFF)) * 16777619u;
            h = (h ^ (v >> 8)) * 16777619u;
        }
    return h;
}

// Reads the live globals at the time of the call, so it must be called with no change of state
// between it and the trace_object() it is compared with. A null end leaves that field out.
std::string plain_object(long frame, const char* end) {
    std::string s;
    // Holds one add() at a time, and snprintf would cut a longer piece. The first piece is the
    // longest: with a 20-character frame number and each other value at -32768 it takes 105
    // characters.
    char buf[128];
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(buf, sizeof buf, fmt, args...);
        s += buf;
    };
    const GameState& g = game;
    add("{\"frame\":%ld,\"player\":[%d,%d],\"facing\":%d,\"lives\":%d,\"prizesLeft\":%d", frame, g.playerCol,
        g.playerRow, player.facing, g.lives, g.prizesLeft);
    add(",\"jumpFrames\":%d,\"gravityTick\":%d,\"camera\":[%d,%d],\"rng\":%u", player.jumpFrames, player.gravityTick,
        g.cameraCol, g.cameraRow, static_cast<unsigned>(machine.randomState));
    add(",\"liftLast\":%d,\"liftCursor\":%d,\"liftTick\":%d,\"lifts\":[", g.liftLast, liftState.liftCursor,
        liftState.liftTick);
    // Every slot is written, whatever liftLast says, so a change in an unused slot shows as well.
    for (int i = 0; i < kMaxLifts; ++i)
        add("%s[%d,%d,%d]", i ? "," : "", g.lifts[i].col, g.lifts[i].row, g.lifts[i].rowStep);
    add("],\"walkerLast\":%d,\"walkerCursor\":%d,\"walkers\":[", g.walkerLast, walkerState.walkerCursor);
    for (int i = 0; i < kMaxWalkers; ++i)
        add("%s[%d,%d,%d]", i ? "," : "", g.walkers[i].col, g.walkers[i].row, g.walkers[i].colStep);
    add("],\"starCursor\":%d,\"stars\":[", starfield.starCursor);
    for (int i = 0; i < kStarCount; ++i) {
        const Star& st = starfield.stars[i];
        add("%s[%d,%d,%d,%d,%d]", i ? "," : "", st.x, st.y, st.vx, st.vy, st.active);
    }
    add("],\"pulse\":[%d,%d],\"tileHash\":%u,\"objectHash\":%u", pulse.pulseTick, pulse.pulseLevel,
        static_cast<unsigned>(plain_hash(g.tileLayer)), static_cast<unsigned>(plain_hash(g.objectLayer)));
    if (end) s += std::string(",\"end\":\"") + end + "\"";
    return s + "}";
}

// The steps build on each other, and both texts are made from the same state after each. Numbers
// that grow or shrink move all the text behind them, which is where kept text could go stale.
TEST(Trace, EveryObjectIsTheStateFormattedAfresh) {
    reset_run();
    Snapshot early;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing yet", [] {}},
        {"nothing changed", [] {}},
        {"a star grows longer", [] { starfield.stars[0] = Star{319, 199, 10, -1, 1}; }},
        {"the last star, shorter than before", [] { starfield.stars[kStarCount - 1] = Star{-32768, 5, 0, 0, 0}; }},
        {"the first star shorter again", [] { starfield.stars[0].x = 7; }},
        {"every star at once", [] { for (Star& s : starfield.stars) s = Star{250, 100, 8, 0, 1}; }},
        {"a lift and a walker", [] {
             // The first lift and the last walker are the two ends of the stretch that holds both
             // lists.
             game.lifts[0] = LiftRecord{200, 8, -1};
             game.walkers[kMaxWalkers - 1] = WalkerRecord{-1, 32767, 1};
         }},
        {"the first cell of the map", [] { game.objectLayer[0][0] = 5; }},
        {"a cell of two bytes and a negative one", [] {
             game.objectLayer[100][4] = 0x1234;
             game.tileLayer[3][8] = -1;
         }},
        {"the last cell of the map", [] { game.objectLayer[kLastCol][kBottomRow] = 9; }},
        {"cells emptied again", [] {
             game.objectLayer[0][0] = 0;
             game.objectLayer[100][4] = 0;
         }},
        {"counters and the random state", [] {
             game.playerCol = -5;
             game.lives = 10;
             liftState.liftTick = 123;
             machine.randomState = 0xFFFFFF;
             pulse.pulseLevel = -63;
         }},
        {"back to an earlier state", [&] { restore_snapshot(early); }},
        {"after the earlier state", [] { game.objectLayer[kLastCol][kBottomRow] = 10; }},
    };
    long frame = 0;
    for (const Step& step : steps) {
        step.change();
        // Frame 5 is the step "every star at once". The number counts steps from 0, so a step put
        // in before it changes which state is saved.
        if (frame == 5) save_snapshot(early);
        EXPECT_EQ(trace_object(frame, nullptr), plain_object(frame, nullptr)) << step.what;
        ++frame;
    }
    // The state is the same as in the last step; only the frame number and the added end differ.
    EXPECT_EQ(trace_object(frame, "well done"), plain_object(frame, "well done"));
    reset_run();
}

TEST(Trace, TheLongestObjectFitsItsRoom) {
    reset_run();
    // -32768 is the longest a 16-bit number gets in decimal, six characters, so it goes into every
    // such field, sensible or not.
    for (Star& s : starfield.stars) s = Star{-32768, -32768, -32768, -32768, -32768};
    for (LiftRecord& l : game.lifts) l = LiftRecord{-32768, -32768, -32768};
    for (WalkerRecord& w : game.walkers) w = WalkerRecord{-32768, -32768, -32768};
    game.playerCol = game.playerRow = game.lives = game.prizesLeft = game.cameraCol = game.cameraRow = -32768;
    game.liftLast = game.walkerLast = -32768;
    player.facing = player.jumpFrames = player.gravityTick = -32768;
    liftState.liftCursor = liftState.liftTick = walkerState.walkerCursor = starfield.starCursor = -32768;
    pulse.pulseTick = pulse.pulseLevel = -32768;
    machine.randomState = 0xFFFFFFFFu;
    // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit long
    // before the minus is applied.
    const std::string longest = trace_object(-9223372036854775807L - 1, nullptr);
    EXPECT_LE(longest.size(), kTraceObjectMax);
    // The size alone would also pass for an object that had been cut short, so the text is
    // compared too.
    EXPECT_EQ(longest, plain_object(-9223372036854775807L - 1, nullptr));
    reset_run();
}

}  // namespace
