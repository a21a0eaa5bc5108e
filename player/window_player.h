// The player's features in whichever window runs: the player's side of the
// window interface, and the key setup.
#pragma once

#include <string>
#include <vector>

#include "player/bindings.h"
#include "player/player.h"

// Starts the player on the window host that started last (windowHost);
// after begin_session and begin_timeline.
void begin_window_player(const PlayerOptions& options);
void end_window_player();

// Asks in the window for each action's keys and pad buttons, one action
// after the other, into `b`: each press adds one, Delete clears them first,
// Tab keeps what is listed. False when the window closed or no answer came.
bool setup_keys_in_window(Bindings& b);

// The same for one action, `step` saying where in the setup it is ("3 of
// 12: "). Keys in `taken` were chosen for other actions in this setup and
// are refused; a key another action had moves to this one. False when no
// answer came in time.
bool ask_action_keys(const WindowHost& window, Bindings& b, Action action, const std::string& step,
                     std::vector<int>& takenKeys, std::vector<int>& takenPads);
