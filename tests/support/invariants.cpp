/*
 * Looks through the global game state for the first actor out of place and returns a sentence
 * about it: the player first, then the lifts, then the walkers.
 */
#include "tests/support/invariants.h"

#include "state/game_state.h"

namespace {
std::string at(int col, int row) { return std::to_string(col) + "," + std::to_string(row); }
}  // namespace

std::string actor_fault() {
    const GameState& g = game;
    if (!on_map(g.playerCol, g.playerRow)) return "the player is at " + at(g.playerCol, g.playerRow);
    // liftLast is an index, not a count: records 0 to liftLast are in use and must be on the map,
    // and with -1 all of them must be zero.
    for (int i = 0; i < kMaxLifts; ++i) {
        const LiftRecord& r = g.lifts[i];
        if (i <= g.liftLast && !on_map(r.col, r.row)) return "lift " + std::to_string(i) + " is at " + at(r.col, r.row);
        if (i > g.liftLast && (r.col || r.row || r.rowStep)) return "unused lift record " + std::to_string(i) + " changed";
    }
    for (int i = 0; i < kMaxWalkers; ++i) {
        const WalkerRecord& r = g.walkers[i];
        if (i <= g.walkerLast && !on_map(r.col, r.row))
            return "walker " + std::to_string(i) + " is at " + at(r.col, r.row);
        if (i > g.walkerLast && (r.col || r.row || r.colStep))
            return "unused walker record " + std::to_string(i) + " changed";
    }
    return {};
}
