// The bridge to the Tiled map editor. Its extension (tools/tiled/zeltrona.js,
// built into zdtool) opens and saves the game's level files by running
// `zdtool tiled open` and `zdtool tiled save`, so the game's own reader,
// writer and level check do the work.
#pragma once

#include <ostream>
#include <string>

namespace zd {

// The extension as it is built into zdtool, naming PROGRAM as the zdtool it runs.
std::string tiled_extension(const std::string& program);

// Tiled's extensions folder for this user.
std::string tiled_extensions_dir();

// Writes DIR/zeltrona.js; PROGRAM is this zdtool. Returns the file written.
std::string install_tiled_extension(const std::string& dir, const std::string& program);

// The level in DIR for the extension: its size, one line per picture it can
// paint (written as PNG files into PICTURES), then both layers.
//   size COLS ROWS CELL
//   picture LAYER CODE PNG NAME        (tab-separated)
//   tiles V,V,...                      (column by column, as the files run)
//   objects V,V,...
std::string level_for_tiled(const std::string& dir, const std::string& pictures);

// Where level_for_tiled keeps the pictures: the user's cache folder.
std::string tiled_pictures_dir();

// Reads what the extension sends (size, tiles and objects lines as above),
// runs the level check and writes DIR/1.pln and DIR/1.obj unless the game
// would refuse the level. OUT gets one word, "fine", "problems" or
// "refused", on a line of its own, then the check's report. Throws
// std::invalid_argument when the input is not such a level.
void save_from_tiled(const std::string& dir, const std::string& input, std::ostream& out);

}  // namespace zd
