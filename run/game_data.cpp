/*
 * Finds the game's files for one GameData, whether they lie in a folder or are held in memory.
 * Lookups first turn the game's name into the level's own name through name_in_data, then go to
 * the disk or to the held map. use_game_data points the machine's shared gameFileSource at the
 * same data.
 */
#include "run/game_data.h"

#include "os/os.h"
#include "run/level_files.h"
#include "run/run_files.h"

GameData data_in_folder(std::string folder) {
    GameData data;
    data.folder = std::move(folder);
    return data;
}

GameData data_in_memory(HeldFiles files) {
    GameData data;
    data.inMemory = true;
    data.held = std::move(files);
    return data;
}

std::string data_label(const GameData& data) {
    if (data.inMemory) return "the files in memory";
    return data.folder.empty() ? "." : data.folder;
}

static const DataLevel& level_played(const GameData& data) {
    // at() checks the range: level 0 becomes a huge index and throws instead of reading outside
    // the list.
    return data.levels.at(static_cast<std::size_t>(data.level - 1));
}

std::string name_in_data(const GameData& data, const std::string& gameName) {
    const FileNames& names = level_played(data).files;
    const auto it = names.find(gameName);
    return it == names.end() ? gameName : it->second;
}

std::string game_file_path(const GameData& data, const std::string& gameName) {
    return data.inMemory ? std::string() : os::join_path(data.folder, name_in_data(data, gameName));
}

bool has_game_file(const GameData& data, const std::string& gameName) {
    if (data.inMemory) return data.held.count(name_in_data(data, gameName)) != 0;
    return zd::file_exists(game_file_path(data, gameName));
}

bool read_game_file(const GameData& data, const std::string& gameName, std::string& bytes) {
    if (!data.inMemory) return os::read_file(game_file_path(data, gameName), kFileMaxBytes, bytes).kind == os::Kind::File;
    const auto it = data.held.find(name_in_data(data, gameName));
    if (it == data.held.end()) return false;
    bytes = it->second;
    return true;
}

void use_game_data(const GameData& data) {
    const DataLevel& level = level_played(data);
    // Starting from a fresh source drops the folder, held files and names of the data used before.
    // The pointers set below refer into `data` itself.
    gameFileSource = GameFileSource{};
    if (data.inMemory) gameFileSource.held = &data.held;
    else gameFileSource.folder = data.folder;
    if (!level.files.empty()) gameFileSource.names = &level.files;
}
