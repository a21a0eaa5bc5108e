// The game's data as one object: where the files the game reads come from
// (a folder, or files held in memory) and which level is played. The files
// themselves are the list of platform/game_file_names.h.
#pragma once

#include <string>
#include <vector>

#include "platform/game_files.h"

// One level of the data. A data folder holds one, whose files have the
// game's own names; a level of a pack names its own files and shares the
// others (pictures, tune) with the pack's other levels.
struct DataLevel {
    std::string title;
    FileNames files;  // the game's name -> the name in the data, where they differ
};

struct GameData {
    std::string folder;  // "" for the current folder; not read when the files are held
    bool inMemory = false;
    HeldFiles held;      // the name in the data -> its bytes, when in memory
    std::vector<DataLevel> levels = std::vector<DataLevel>(1);
    int level = 1;       // the level played, from 1
};

GameData data_in_folder(std::string folder);
GameData data_in_memory(HeldFiles files);

// How a message names the data: its folder as given ("." for the current
// one), or "the files in memory".
std::string data_label(const GameData& data);

// One of the game's files, by the game's name, for the level played: its
// name in the data; its path on the disk ("" when the data is held in
// memory); whether it is there as a file; its bytes (false when it cannot
// be read).
std::string name_in_data(const GameData& data, const std::string& gameName);
std::string game_file_path(const GameData& data, const std::string& gameName);
bool has_game_file(const GameData& data, const std::string& gameName);
bool read_game_file(const GameData& data, const std::string& gameName, std::string& bytes);

// From now on the machine reads the game's files from this data, for the
// level played; `data` must outlive the reading.
void use_game_data(const GameData& data);
void use_game_data(const GameData&& data) = delete;

// The data for as long as this lives, then the machine reads where it did
// before: for a check or a tool in the middle of a program.
class GameDataInUse {
  public:
    explicit GameDataInUse(const GameData& data) : before_(gameFileSource) { use_game_data(data); }
    explicit GameDataInUse(const GameData&& data) = delete;
    ~GameDataInUse() { gameFileSource = before_; }
    GameDataInUse(const GameDataInUse&) = delete;
    GameDataInUse& operator=(const GameDataInUse&) = delete;

  private:
    GameFileSource before_;
};
