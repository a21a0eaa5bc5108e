/*
 * Writes one frame of the game's state as a single-line JSON object and boils each map layer down
 * to a 32-bit hash. The object is put together piece by piece from the global state, which is only
 * read. The lift, walker and star arrays are written at full length, used or not, so the objects
 * share one layout apart from the optional closing text.
 */
#include "core/run/trace.h"

#include <cstdio>

#include "platform/machine.h"
#include "present/palette.h"
#include "present/starfield.h"

std::uint32_t layer_hash(const int16 (&layer)[kMapCols][kMapRows]) {
    std::uint32_t h = 2166136261u;
    for (const auto& column : layer)
        for (const int16 cell : column) {
            // Made unsigned first, so the shift for the high byte brings in no sign bits: -1
            // becomes 0xFFFF and feeds in 0xFF twice.
            const auto v = static_cast<std::uint16_t>(cell);
            h = (h ^ (v & 0xFF)) * 16777619u;
            h = (h ^ (v >> 8)) * 16777619u;
        }
    return h;
}

std::string trace_object(long frame, const char* end) {
    std::string s;
    s.reserve(2048);
    char buf[128];
    // One call can add at most 127 characters, since snprintf cuts off the rest; longer output has
    // to be split over several calls.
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
        static_cast<unsigned>(layer_hash(g.tileLayer)), static_cast<unsigned>(layer_hash(g.objectLayer)));
    if (end) add(",\"end\":\"%s\"", end);
    s += "}";
    return s;
}
