// Where the game's files are when --data is not given.
#pragma once

#include <string>

// The current folder ("") when it holds a level or a pack's manifest, else the data installed
// beside the program (ZD_DATA_FROM_BIN, relative to the program's own
// folder) when that holds one, else "" again so the game reports the
// missing file of the current folder.
std::string default_data_dir();

// The installed data folder as seen from the running program, or "" when
// the program's own path is unknown.
std::string installed_data_dir();
