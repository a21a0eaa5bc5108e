// The player's features in whichever window runs: the player's side of the
// window interface, and the key setup.
#pragma once

#include "player/bindings.h"
#include "player/player.h"

// Starts the player on the window host that started last (windowHost);
// after begin_session and begin_timeline.
void begin_window_player(const PlayerOptions& options);
void end_window_player();

// Asks in the window for each action's key or pad button, one after the
// other, into `b`. False when the window closed before the end.
bool setup_keys_in_window(Bindings& b);
