/*
 * Checks a level and the files it needs, and writes a plain sentence for each problem found. One
 * pass over the map sorts the cells into lists and sets; the rules on players, lifts, walkers and
 * prizes then work on those lists, and the sets say which tile and sprite files to try. The files
 * are loaded through the machine's own readers, so gameFileSource must point at the checked data
 * meanwhile. Problems are gathered first and printed together, and the result is 1 if there are
 * any, else 0.
 */
#include "run/level_check.h"

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "assets/tiles.h"
#include "platform/platform.h"
#include "sound/title_tune.h"
#include "run/level_files.h"

namespace zd {
namespace {

struct Cell {
    int col, row;
};

std::string at(const Cell& c) { return "column " + std::to_string(c.col) + " row " + std::to_string(c.row); }

// Names at most `most` cells and counts the rest: eight cells give six places "and 2 more".
std::string places(const std::vector<Cell>& cells, std::size_t most = 6) {
    std::string out;
    for (std::size_t i = 0; i < cells.size() && i < most; ++i) out += (i ? ", " : "") + at(cells[i]);
    if (cells.size() > most) out += " and " + std::to_string(cells.size() - most) + " more";
    return out;
}

std::string cells(int n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

// Euclid's method; the order of the arguments does not matter. gcd(6, 21) goes to (21, 6), (6, 3),
// (3, 0) and gives 3.
int gcd(int a, int b) { return b ? gcd(b, a % b) : a; }

// Loads a tile picture the way the game does and says what is wrong with it.
std::string tile_file_problem(const GameData& data, const std::string& name) {
    if (!has_game_file(data, name)) return "is missing";
    // One buffer shared by all calls, overwritten by each load, so two checks must not run at the
    // same time.
    static std::uint8_t buffer[kTileBufferBytes];
    try {
        // Takes the name alone and finds the file through the machine's source, which the caller
        // has set to `data`.
        load_image_file(name.c_str(), buffer, sizeof buffer);
    } catch (const FatalError& e) {
        return std::string("cannot be loaded (") + e.message + (e.detail.empty() ? "" : ": " + e.detail) + ")";
    }
    std::string bytes;
    // The length below comes from bytes 5 and 6, so at least seven bytes are needed.
    if (!read_game_file(data, name, bytes) || bytes.size() < 7) return "cannot be read";
    // Low byte first: 64 and 1 give 64 + 256 = 320. The casts keep bytes above 127 from turning
    // negative.
    const int length = static_cast<std::uint8_t>(bytes[5]) | (static_cast<std::uint8_t>(bytes[6]) << 8);
    if (length < 4) return "holds no picture size in its data block";
    const TileSize size = tile_size(buffer, static_cast<std::size_t>(length));
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    if (w == 0 || h == 0) return "holds a picture without width or height, which the game refuses";
    // Tested before the 21 by 21 rule, so a picture with too little data is reported as that,
    // whatever size it claims.
    if (!size.fits) return "claims more pixels than its data block holds";
    if (w != 21 || h != 21)
        return "is " + std::to_string(w) + " by " + std::to_string(h) + " pixels, not 21 by 21" +
               (w > 86 || h > 26 ? ", too large to draw at the window's edge (the game stops)"
                                 : ", so it does not cover its cell exactly");
    return {};
}

// Passes if `numbers` integers can be read; their values are not judged, nor is anything after
// them.
std::string text_file_problem(const GameData& data, const std::string& name, int numbers) {
    if (!has_game_file(data, name)) return "is missing";
    try {
        open_text(name.c_str(), 1);
        for (int i = 0; i < numbers; ++i) read_int(1);
        close_text(1);
    } catch (const FatalError& e) {
        // File number 1 is closed on failure as well, since the next check opens its file under
        // the same number.
        close_text(1);
        return std::string("cannot be read as ") + std::to_string(numbers) + " numbers (" + e.message + ")";
    }
    return {};
}

std::string tune_problem(const GameData& data, const std::string& name) {
    if (!has_game_file(data, name)) return "is missing: the title screen stops the game with \"File not found\"";
    try {
        open_text(name.c_str(), 1);
        const int count = read_int(1);
        if (count < 1) {
            close_text(1);
            return "announces " + std::to_string(count) + " notes; a tune needs at least one";
        }
        // Holds note positions counted from 1, as the message gives them. Reading goes on after a
        // bad note, so the message can give their full number, and a tune shorter than its
        // announced count ends in the catch below.
        std::vector<int> bad;
        for (int k = 0; k < count; ++k) {
            const int note = read_int(1);
            if (note < kLowestNote || note > kHighestNote) bad.push_back(k + 1);
        }
        close_text(1);
        if (!bad.empty())
            return "has " + std::to_string(bad.size()) + " notes outside " + std::to_string(kLowestNote) + " to " +
                   std::to_string(kHighestNote) + " Hz (the first is note " +
                   std::to_string(bad[0]) + "), which stop the game while the tune plays";
    } catch (const FatalError& e) {
        close_text(1);
        return std::string("cannot be read (") + e.message + ")";
    }
    return {};
}

}  // namespace

// The temporary GameData lives until the call returns, so it outlasts the GameDataInUse that
// refers to it inside.
int check_level(const std::string& dir, std::ostream& out) { return check_level(data_in_folder(dir), out); }

int check_level(const GameData& data, std::ostream& out) {
    LevelFiles level;
    try {
        level = read_level_files(data);
    } catch (const std::runtime_error& e) {
        out << "The level in " << data_label(data) << " cannot be read: " << e.what() << ".\n";
        return 1;
    }
    // This caller has no use for the flag, as an unreadable level and a refused one both give 1.
    bool refused = false;
    return check_level(level, data, out, refused);
}

int check_level(const LevelFiles& level, const std::string& dir, std::ostream& out, bool& refused) {
    return check_level(level, data_in_folder(dir), out, refused);
}

// `refused` is narrower than the result: it is set only for more than ten lifts or walkers, while
// the other problems just make the result 1.
int check_level(const LevelFiles& level, const GameData& data, std::ostream& out, bool& refused) {
    const std::string dir = data_label(data);
    refused = false;
    std::vector<std::string> problems;
    std::vector<Cell> players, lifts, walkers, prizes, badTiles, badObjects, edgeLifts;
    std::set<int> tilesUsed, objectsUsed;
    std::map<int, int> oddTileCodes, oddObjectCodes;
    // Columns run outside and rows inside, so the lists are ordered by column first: of players at
    // column 3 row 5 and column 7 row 2, back() is the one at column 7.
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) {
            const int t = level.tile[c][r], o = level.object[c][r];
            const Cell cell{c, r};
            if (t >= 1 && t <= 9) tilesUsed.insert(t);
            else if (t != 0 && t != -1) badTiles.push_back(cell), ++oddTileCodes[t];
            if (o >= 1 && o <= 10) objectsUsed.insert(o);
            else if (o != 0) badObjects.push_back(cell), ++oddObjectCodes[o];
            if (o == 1 || o == 2) players.push_back(cell);
            if (o == 3) lifts.push_back(cell);
            if (o == 3 && (r == 0 || r == 8)) edgeLifts.push_back(cell);
            if (o == 9 || o == 10) walkers.push_back(cell);
            if (o == 7) prizes.push_back(cell);
        }

    if (players.empty())
        problems.push_back("There is no player (object code 1 or 2): the game ends with \"game over\" at once.");
    if (players.size() > 1)
        problems.push_back("There are " + std::to_string(players.size()) + " player cells (" + places(players) +
                           "): the game starts at the last one, " + at(players.back()) +
                           ", and the others stay as still figures that walkers take for the player.");
    if (!players.empty() && players.back().row != 5)
        problems.push_back("The player starts on row " + std::to_string(players.back().row) +
                           ": the window's rows follow the start row, and only a start on row 5 shows "
                           "the map's rows 0 to 8.");
    refused = lifts.size() > 10 || walkers.size() > 10;
    if (lifts.size() > 10)
        problems.push_back("There are " + std::to_string(lifts.size()) +
                           " lifts: the game has room for ten and refuses the level (\"Subscript out of range\") at the "
                           "eleventh (" + places(std::vector<Cell>(lifts.begin() + 10, lifts.end())) + ").");
    else if (!lifts.empty() && gcd(static_cast<int>(lifts.size()), 21) > 1) {
        const int n = static_cast<int>(lifts.size());
        std::vector<Cell> still;
        for (int i = 0; i < n; ++i)
            if (i % gcd(n, 21) != 0) still.push_back(lifts[static_cast<std::size_t>(i)]);
        problems.push_back("There are " + std::to_string(n) + " lifts, a number that shares a factor with 21: " +
                           "lifts move one at a time every 21 frames, so " + std::to_string(still.size()) +
                           " of them never move (" + places(still) + "). Use 1, 2, 4, 5, 8 or 10 lifts.");
    }
    if (!edgeLifts.empty())
        problems.push_back("A lift on row 0 or 8 would look outside the map on its first move (" +
                           places(edgeLifts) + "): start lifts on rows 1 to 7.");
    if (walkers.size() > 10)
        problems.push_back("There are " + std::to_string(walkers.size()) +
                           " walkers: the game has room for ten and refuses the level (\"Subscript out of range\") at the "
                           "eleventh (" + places(std::vector<Cell>(walkers.begin() + 10, walkers.end())) + ").");
    if (prizes.empty()) problems.push_back("There is no prize (object code 7): the game can never be won.");
    // One line for each odd code, in rising order. The places follow in a single line for all of
    // them, because badTiles does not keep the codes apart.
    for (const auto& [code, count] : oddTileCodes)
        problems.push_back("Tile code " + std::to_string(code) + " is not one of 0 to 9 (" + cells(count) +
                           "), so nothing is drawn behind it.");
    if (!badTiles.empty()) problems.push_back("The unknown tile codes stand at " + places(badTiles) + ".");
    for (const auto& [code, count] : oddObjectCodes)
        problems.push_back("Object code " + std::to_string(code) + " is not one of 0 to 10 (" + cells(count) +
                           "): it blocks like a wall but has no sprite.");
    if (!badObjects.empty()) problems.push_back("The unknown object codes stand at " + places(badObjects) + ".");

    // Must stand before the file checks, which open files by name alone. Its destructor gives the
    // machine its former source back on both returns below.
    const GameDataInUse reading(data);
    // Only pictures the map uses are tried, so a missing file for an unused code is no problem.
    for (int t : tilesUsed) {
        const std::string name = numbered_name(t, kTileKind).text;
        const std::string why = tile_file_problem(data, name);
        if (!why.empty()) problems.push_back("The tile picture " + name + " " + why + ".");
    }
    // The game writes both player codes as the player turns and both walker
    // codes as walkers turn, and the title always shows the player's 2.spr.
    std::set<int> sprites = objectsUsed;
    sprites.insert(kTitleSprite);
    if (sprites.count(1) || sprites.count(2)) sprites.insert({1, 2});
    if (sprites.count(9) || sprites.count(10)) sprites.insert({9, 10});
    for (int o : sprites) {
        const std::string name = numbered_name(o, kSpriteKind).text;
        const std::string why = text_file_problem(data, name, 441);
        if (!why.empty()) problems.push_back("The sprite " + name + " " + why + ".");
    }
    const std::string tuneName = numbered_name(kTitleTune, kTuneKind).text;
    const std::string tune = tune_problem(data, tuneName);
    if (!tune.empty()) problems.push_back("The title tune " + tuneName + " " + tune + ".");

    for (const std::string& p : problems) out << p << "\n";
    if (!problems.empty()) {
        out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " found in the level in "
            << dir << ".\n";
        return 1;
    }
    auto count = [](std::size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
    // players.back() exists here: an empty list is itself a problem and has returned above.
    out << "The level in " << dir << " is fine: the player starts at " << at(players.back()) << ", with "
        << count(lifts.size(), "lift") << ", " << count(walkers.size(), "walker") << " and "
        << count(prizes.size(), "prize") << ".\n";
    return 0;
}

}  // namespace zd
