// The levels a player has won, remembered in the user's state folder, and
// a pack's levels as a menu lists them. A level counts by the fingerprint
// of its files, so a level changed since is not won yet.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "run/pack.h"

constexpr std::size_t kWinsMaxBytes = 1u << 20;

// $XDG_STATE_HOME/zeltrona/won: a line a level won, "FINGERPRINT level N of NAME".
std::string wins_path();
// The fingerprints of the levels won; none when the file is missing or unreadable.
std::set<std::uint64_t> levels_won(const std::string& path);
// Adds a level won, once, to the file, replaced whole. False, with the
// reason in `error`, when it cannot be written.
bool remember_won(const std::string& path, std::uint64_t fingerprint, const std::string& what, int& error);

struct LevelChoice {
    int level = 1;
    std::string title;  // "" for a data folder's one level
    std::uint64_t fingerprint = 0;
    bool won = false;
};
// Every level of the pack, in order, as a title or the host's menu offers them.
std::vector<LevelChoice> pack_levels(const Pack& pack, const std::string& winsPath);
// The data that plays level N of the pack alone.
GameData level_data(const Pack& pack, int level);
