/*
 * Moves a level between its two text files and the arrays of LevelFiles. Reading goes through the
 * game's numbered text slots, 1 for the tiles and 2 for the objects, which are closed again
 * whether or not it succeeds. Writing turns each layer into text first and then hands it to
 * write_file. Failures leave as std::runtime_error with a message ready to show.
 */
#include "run/level_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/platform.h"
#include "run/run_files.h"

namespace zd {

bool file_exists(const std::string& path) { return os::kind_of(path) == os::Kind::File; }

std::string read_file(const std::string& path) {
    std::string bytes;
    const os::Read r = os::read_file(path, kFileMaxBytes, bytes);
    if (r.error) throw std::runtime_error(path + ": cannot be read (" + read_refusal(r, kFileMaxBytes) + ")");
    return bytes;
}

// Binary mode keeps the CR LF of level_file_text as it is; text mode on Windows would write CR CR
// LF.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot be written");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(path + ": writing failed");
}

LevelFiles read_level_files(const std::string& dir) { return read_level_files(data_in_folder(dir)); }

LevelFiles read_level_files(const GameData& data) {
    LevelFiles level;
    // open_text is given only a name, so this object must live until both files are closed.
    const GameDataInUse reading(data);
    // Both files are read in step, the tile first, as the game does, so a
    // fault is met where the game would meet it.
    try {
        open_text(kLevelTileFile, 1);
        open_text(kLevelObjectFile, 2);
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                level.tile[c][r] = read_int(1);
                level.object[c][r] = read_int(2);
            }
    } catch (const FatalError& e) {
        close_text(1);
        close_text(2);
        throw std::runtime_error(std::string(e.message) + (e.detail.empty() ? "" : " (" + e.detail + ")"));
    }
    close_text(1);
    close_text(2);
    return level;
}

std::string level_file_text(const std::int16_t (&layer)[kCols][kRows]) {
    std::string out;
    for (int c = 0; c < kCols; ++c) {
        for (int r = 0; r < kRows; ++r) {
            // The comma goes before each number but the first, so no line ends in one: 3, 0, 12
            // becomes "3,0,12".
            if (r) out += ',';
            out += std::to_string(layer[c][r]);
        }
        out += "\r\n";
    }
    return out;
}

void write_level_files(const LevelFiles& level, const std::string& dir) {
    write_file(join_path(dir, kLevelTileFile), level_file_text(level.tile));
    write_file(join_path(dir, kLevelObjectFile), level_file_text(level.object));
}

}  // namespace zd
