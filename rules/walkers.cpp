#include <cmath>

#include "rules/rules.h"
#include "sound/effects.h"

namespace {
constexpr int kStepOdds = 2;  // in 20: a walker steps one handling in ten
}  // namespace

// A walker never leaves the map: a step that would is not taken.
static void step_walker(WalkerRecord& w, int by) {
    const int col = w.col + by;
    if (col >= 0 && col < kMapCols) w.col = static_cast<int16>(col);
}

void update_walkers() {
    if (game.walkerLast < 0) return;
    if (++walkerState.walkerCursor > game.walkerLast) walkerState.walkerCursor = 0;
    WalkerRecord& w = game.walkers[walkerState.walkerCursor];
    game.objectLayer[w.col][w.row] = Empty;

    const int next = w.col + w.colStep;
    // A walker never steps into the two columns at either end: it turns.
    if (next <= 1 || next >= kLastCol - 1) {
        w.colStep = static_cast<int16>(-w.colStep);
    } else {
        const int16 ahead = game.objectLayer[next][w.row];
        if (ahead > PlayerRight) {
            w.colStep = static_cast<int16>(-w.colStep);
        } else if (ahead >= PlayerLeft) {
            step_walker(w, -w.colStep);
            --game.lives;
            const float r = random_unit();
            play_effect(static_cast<int16>(kWalkerHitEffects + static_cast<int>(std::floor(static_cast<long double>(r) * 3))));
        }
    }

    const float r = random_unit();
    if (static_cast<long double>(r) * 20 < kStepOdds) step_walker(w, w.colStep);

    game.objectLayer[w.col][w.row] = w.colStep == -1 ? WalkerLeft : WalkerRight;
}
