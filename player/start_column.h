// A maker's start: the player begins at another column of the level than
// the one the level puts it in, so the end of a long level can be tried
// without walking there (`--from COL`). It moves the player after the level
// is loaded and before the first frame; the rules never know, and a run
// without it is the game's own.
#pragma once

#include <string>

constexpr int kNoStartColumn = -1;

// Moves the player of the level just loaded to `column`, into the free
// cell of that column nearest its row (upward first), the camera with it.
// False, with nothing moved, when the column has no free cell.
bool start_player_at_column(int column);

// From now on the run's next level loaded starts its player at `column`,
// from the observers' first place; kNoStartColumn leaves the level's start.
void start_levels_at_column(int column);
// True once a level loaded whose column had no free cell: the player
// stands where the level put it.
bool start_column_refused();
// "column 150 has no free cell for the player; it starts where the level puts it"
std::string start_refused_text();
