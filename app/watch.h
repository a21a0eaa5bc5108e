// zeltrona --watch: the play-test loop of a level being made. The level
// starts again, in the same window, whenever one of its files changes on
// the disk; a level that cannot be read says why over the picture and
// waits for the next save; the end of a game waits for a key or a save.
#pragma once

#include "player/player.h"
#include "run/game_data.h"
#include "run/session.h"

// Plays the level in the window host that started last, run after run,
// until the window closes, a signal comes or an output fails; returns that
// status. Each run is a fresh one (reset_run), with its own session,
// timeline and player, marked as watched; the last one is still begun on
// return, for its recording: end it as after run_program. `data` is a folder.
int play_watched(const GameData& data, const SessionOptions& session, PlayerOptions player);
