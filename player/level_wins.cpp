/*
 * Keeps a text file of fingerprints, a line each, and checks a pack's levels against it.
 * levels_won reads the file into a set, which remember_won uses to avoid a second line and
 * pack_levels to mark what is won. Both sides must fingerprint the same data, a pack's data with
 * its level number set.
 */
#include "player/level_wins.h"

#include <cstdio>

#include "os/os.h"
#include "platform/text.h"
#include "player/save_file.h"
#include "player/settings.h"

namespace {

// Zero padding gives 16 digits whatever the value; levels_won counts on the blank at index 16.
std::string hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

std::string wins_path() { return os::join_path(state_folder(), "won"); }

std::set<std::uint64_t> levels_won(const std::string& path) {
    std::set<std::uint64_t> won;
    std::string text;
    if (os::read_file(path, kWinsMaxBytes, text).error) return won;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::uint64_t print = 0;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        // A line of another shape is skipped, so a damaged one costs only itself.
        if (line.size() >= 17 && line[16] == ' ' && parse_digits(line.substr(0, 16), UINT64_MAX, print, 16)) won.insert(print);
        at = end + 1;
    }
    return won;
}

bool remember_won(const std::string& path, std::uint64_t fingerprint, const std::string& what, int& error) {
    error = 0;
    if (levels_won(path).count(fingerprint)) return true;
    std::string text;
    if (os::read_file(path, kWinsMaxBytes, text).error) text.clear();  // a file past reading starts anew
    // Without this, a last line lacking its line break would swallow the new one.
    if (!text.empty() && text.back() != '\n') text += '\n';
    std::string line = hex(fingerprint) + " " + what;
    // A line break inside `what` would split the entry in two.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return write_user_file(path, text + line + "\n", error);
}

GameData level_data(const Pack& pack, int level) {
    GameData data = pack.data;
    // A number outside the pack falls back to level 1.
    data.level = level >= 1 && level <= level_count(pack) ? level : 1;
    return data;
}

std::vector<LevelChoice> pack_levels(const Pack& pack, const std::string& winsPath) {
    const std::set<std::uint64_t> won = levels_won(winsPath);
    std::vector<LevelChoice> levels;
    for (int n = 1; n <= level_count(pack); ++n) {
        LevelChoice c;
        c.level = n;
        c.title = pack.data.levels[static_cast<std::size_t>(n - 1)].title;
        c.fingerprint = data_fingerprint(level_data(pack, n));
        c.won = won.count(c.fingerprint) != 0;
        levels.push_back(c);
    }
    return levels;
}
