// The level's two files, 1.pln and 1.obj, as the game reads them, and as
// the tools write them.
#pragma once

#include <cstdint>
#include <string>

#include "os/os.h"
#include "run/game_data.h"
#include "state/game_state.h"

namespace zd {

constexpr int kCols = kMapCols;
constexpr int kRows = kMapRows;

// Codes exactly as the files hold them: a tile 0 stays 0 here (the game
// stores it as -1, which the file may also hold).
struct LevelFiles {
    std::int16_t tile[kCols][kRows] = {};
    std::int16_t object[kCols][kRows] = {};
};

// Reads the level's 1.pln and 1.obj with the game's own number reader.
// Throws std::runtime_error with the game's message and the file.
LevelFiles read_level_files(const GameData& data);
LevelFiles read_level_files(const std::string& dir);

// One column per line, nine numbers joined by commas, CR LF line ends:
// the layout the tools write and the game reads back unchanged.
std::string level_file_text(const std::int16_t (&layer)[kCols][kRows]);
void write_level_files(const LevelFiles& level, const std::string& dir);

// The whole file as bytes; throws when it cannot be read or written.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
using os::join_path;  // the one path joiner

}  // namespace zd
