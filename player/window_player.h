// The player's features in the SDL window: the player's host table filled
// with the window's own, and the key setup.
#pragma once

#include <string>

#include "player/player.h"

// Starts the player on the window opened by use_sdl_host; after
// begin_session and begin_timeline.
void begin_window_player(const PlayerOptions& options);
void end_window_player();

// Asks in the window for each action's key or pad button, one after the
// other, into `b`. False when the window closed before the end.
bool setup_keys_in_window(Bindings& b);
