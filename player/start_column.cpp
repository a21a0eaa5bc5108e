#include "player/start_column.h"

#include "platform/machine.h"
#include "state/game_state.h"

namespace {

int wanted = kNoStartColumn;
bool refused = false;

// Before the session's look: a trace sees the start the run has.
void on_level_loaded() { refused = !start_player_at_column(wanted); }

}  // namespace

bool start_player_at_column(int column) {
    GameState& g = game;
    if (column < 0 || column >= kMapCols) return false;
    // A level without a player has no code to carry; the player's own is written at its first frame.
    int16& left = g.objectLayer[g.playerCol][g.playerRow];
    const bool placed = left == PlayerLeft || left == PlayerRight;
    auto open = [&](int r) {
        return r >= 0 && r < kMapRows &&
               (g.objectLayer[column][r] == Empty || (placed && column == g.playerCol && r == g.playerRow));
    };
    int row = -1;
    for (int away = 0; away < kMapRows && row < 0; ++away)
        row = open(g.playerRow - away) ? g.playerRow - away : open(g.playerRow + away) ? g.playerRow + away : -1;
    if (row < 0) return false;
    const int16 code = left;
    if (placed) left = Empty;
    // The camera keeps its place beside the player, as the level set it.
    g.cameraCol = static_cast<int16>(g.cameraCol + column - g.playerCol);
    g.cameraRow = static_cast<int16>(g.cameraRow + row - g.playerRow);
    g.playerCol = static_cast<int16>(column);
    g.playerRow = static_cast<int16>(row);
    if (placed) g.objectLayer[column][row] = code;
    return true;
}

void start_levels_at_column(int column) {
    wanted = column;
    refused = false;
    observers.watch(Watcher::Start, column == kNoStartColumn ? Observer{} : Observer{.level_loaded = on_level_loaded});
}

bool start_column_refused() { return refused; }

std::string start_refused_text() {
    return "column " + std::to_string(wanted) + " has no free cell for the player; it starts where the level puts it";
}
