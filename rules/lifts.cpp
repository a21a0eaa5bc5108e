#include "rules/rules.h"

namespace {
constexpr int16 kMoveEvery = 20;  // a lift moves when liftTick stands at this
}  // namespace

void update_lifts() {
    if (game.liftLast < 0) return;
    if (++liftState.liftCursor > game.liftLast) liftState.liftCursor = 0;
    LiftRecord& lift = game.lifts[liftState.liftCursor];
    game.objectLayer[lift.col][lift.row] = Empty;

    if (liftState.liftTick == kMoveEvery) {
        liftState.liftTick = 0;
        const int nextRow = lift.row + lift.rowStep;
        // Beyond the map counts as occupied, so a lift turns there.
        const bool free = on_map(lift.col, nextRow) && game.objectLayer[lift.col][nextRow] == Empty;
        if (!free || nextRow == 0 || nextRow == kBottomRow) lift.rowStep = static_cast<int16>(-lift.rowStep);
        // A turn-back that would leave the map keeps the lift where it is.
        const int row = lift.row + lift.rowStep;
        if (row >= 0 && row < kMapRows) lift.row = static_cast<int16>(row);
    } else {
        ++liftState.liftTick;
    }

    game.objectLayer[lift.col][lift.row] = Lift;
}
