/*
 * Translates a level between its two grids of codes and a text map, in both directions. The parser
 * takes characters only from the legend in the text, while the formatter starts from the built-in
 * legends and adds characters for other codes, so what it writes can be read back. Parsing is a
 * single pass that stops at the first error, so a legend line must come before the rows that use
 * its character. Tiles and objects have separate legends, and the same character may mean
 * different codes in each.
 */
#include "tools/zdtool/level_map.h"

#include <map>
#include <span>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zd {
namespace {

// One standard legend line. The words are for the reader of the map: the parser stops after the
// code and ignores them.
struct Entry {
    char ch;
    int code;
    const char* what;
};

// What the shipped pictures show; a designer may redraw them and change the words.
const Entry kTileLegend[] = {
    {'.', 0, "no tile: the black sky where stars drift"},
    {'1', 1, "earth: ground fill under the surface"},
    {'2', 2, "a small ringed planet in the sky"},
    {'3', 3, "brick wall of the ruins"},
    {'4', 4, "stone column"},
    {'5', 5, "lit window in a wall"},
    {'6', 6, "distant hills against the sky"},
    {'7', 7, "crystal growth"},
    {'8', 8, "hanging vines"},
    {'9', 9, "signpost arrow"},
};

const Entry kObjectLegend[] = {
    {'.', 0, "empty"},
    {'p', 1, "player facing left (the start)"},
    {'P', 2, "player facing right (the start)"},
    {'L', 3, "lift, travels up and down its column"},
    {'B', 4, "block, pushed up or down by jumping into it or landing on it"},
    {'=', 5, "plain: solid ground and platforms"},
    {'^', 6, "hazard: costs a life when landed on"},
    {'*', 7, "prize: take them all to win"},
    {'S', 8, "spring: a jump from it rises seven rows"},
    {'<', 9, "walker (starts moving right whatever it faces)"},
    {'>', 10, "walker"},
};

// Characters handed to codes outside the standard legend.
const char kSpare[] = "abcdefghijkmnoqrstuvwxyzACDEFGHIJKMNOQRTUVXYZ0+-_~!?%&$@(){}[]/\\'\"`:,";

// Space would split a legend line, '|' frames the rows and ';' starts a comment, so none of them
// can stand for a code.
bool usable(char c) { return c > ' ' && c < 127 && c != '|' && c != ';'; }

// Dropping the CR lets maps with CR LF ends pass the exact row length test. Blank lines are kept
// so that line numbers in errors stay right.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// It never returns, and the parser relies on that: after a failed lookup it would otherwise use an
// end iterator.
[[noreturn]] void bad(int lineNo, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(lineNo) + ": " + what);
}

// One digit of every column number, for place 100, 10 or 1. Leading zeros are blank, so column 7
// shows only in the last ruler while column 120 shows 1, 2 and 0. The "; " is as wide as the "0|"
// of a row, which puts each digit right above its column.
std::string ruler(int place) {
    std::string out = "; ";
    for (int c = 0; c < kCols; ++c) {
        const int digit = c / place % 10;
        out += (place > 1 && c < place) ? ' ' : static_cast<char>('0' + digit);
    }
    return out + "\n";
}

}  // namespace

LevelFiles parse_level_map(const std::string& text) {
    // Index 0 is tiles and 1 is objects here, in rowsSeen and in block.
    std::map<char, int> legend[2];  // tiles, objects
    LevelFiles level;
    int block = -1;                 // which rows follow
    int rowsSeen[2] = {0, 0};
    int lineNo = 0;
    for (const std::string& line : split_lines(text)) {
        ++lineNo;
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "tile" || first == "object") {
            std::string ch;
            long code = 0;
            if (!(words >> ch >> code) || ch.size() != 1 || !usable(ch[0]))
                bad(lineNo, "a legend line is `" + first + " CHARACTER CODE words`, with one visible character");
            // The cells are 16 bits wide, so this range makes the later narrowing lossless.
            if (code < -32768 || code > 32767) bad(lineNo, "a code must lie within -32768 to 32767");
            auto& table = legend[first == "object"];
            // A character can have only one code, but several characters may share a code.
            if (table.count(ch[0])) bad(lineNo, "the character '" + ch + "' is already in the " + first + " legend");
            table[ch[0]] = static_cast<int>(code);
            continue;
        }
        if (line == "tiles" || line == "objects") {
            block = line == "objects";
            // Once a block has rows it cannot be resumed after the other one, so its rows must
            // stand together.
            if (rowsSeen[block]) bad(lineNo, "the " + line + " block appears twice");
            continue;
        }
        if (line.size() >= 2 && line[1] == '|' && line[0] >= '0' && line[0] <= '8') {
            if (block < 0) bad(lineNo, "a map row before any `tiles` or `objects` line");
            const int row = line[0] - '0';
            // rowsSeen is also the next row expected, so a skipped, repeated or swapped row is
            // refused.
            if (row != rowsSeen[block]) bad(lineNo, "expected row " + std::to_string(rowsSeen[block]) + " here");
            // That is 204 characters in all: the row digit, two bars and 201 cells.
            if (line.size() != static_cast<std::size_t>(kCols) + 3 || line.back() != '|')
                bad(lineNo, "a row holds exactly 201 characters between two '|'");
            for (int c = 0; c < kCols; ++c) {
                const char ch = line[static_cast<std::size_t>(c) + 2];
                const auto found = legend[block].find(ch);
                if (found == legend[block].end())
                    bad(lineNo, std::string("column ") + std::to_string(c) + ": '" + ch + "' is not in the " +
                                    (block ? "object" : "tile") + " legend");
                (block ? level.object : level.tile)[c][row] = static_cast<std::int16_t>(found->second);
            }
            ++rowsSeen[block];
            continue;
        }
        bad(lineNo, "not a comment, legend line, block name or map row: " + line.substr(0, 40));
    }
    // Rows are accepted only in order, so a count of nine proves that every cell was filled.
    if (rowsSeen[0] != kRows) throw std::runtime_error("the tiles block needs rows 0 to 8");
    if (rowsSeen[1] != kRows) throw std::runtime_error("the objects block needs rows 0 to 8");
    return level;
}

std::string format_level_map(const LevelFiles& level) {
    std::ostringstream out;
    out << "; zeltrona drubis level map: 201 columns by 9 rows, column 0 at the left,\n"
           "; row 0 at the top. The player must start on row 5.\n"
           "; Lines starting with ';' are comments. Each legend line gives a character\n"
           "; its code; map2level reads the legend, so a code may be added here.\n"
           "; Tiles are scenery only: the objects alone decide what blocks.\n";
    for (int layer = 0; layer < 2; ++layer) {
        const auto& cells = layer ? level.object : level.tile;
        const char* name = layer ? "object" : "tile";
        // charOf serves the rows below; taken keeps a spare character from clashing with one
        // already in this layer's legend.
        std::map<int, char> charOf;
        std::map<char, bool> taken;
        out << ";\n";
        auto add = [&](int code, char ch, const std::string& what) {
            charOf[code] = ch;
            taken[ch] = true;
            out << name << ' ' << ch << ' ' << code << ' ' << what << "\n";
        };
        // The whole standard legend is written, even codes the level lacks, so a designer can use
        // them at once.
        for (const Entry& e : layer ? std::span<const Entry>(kObjectLegend) : std::span<const Entry>(kTileLegend))
            add(e.code, e.ch, e.what);
        const char* spare = kSpare;
        // Unknown codes must get their characters before any row is written, because the parser
        // needs the legend first. They are handed out in order of discovery, column by column: the
        // first gets 'a', the next 'b'.
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                const int code = cells[c][r];
                if (charOf.count(code)) continue;
                while (*spare && taken.count(*spare)) ++spare;
                if (!*spare) throw std::runtime_error(std::string("too many different ") + name + " codes for one map");
                add(code, *spare, "not a code the game draws");
            }
        out << ";\n" << (layer ? "objects" : "tiles") << "\n" << ruler(100) << ruler(10) << ruler(1);
        for (int r = 0; r < kRows; ++r) {
            out << r << '|';
            // Every code has a character by now, so the lookup never inserts an empty one.
            for (int c = 0; c < kCols; ++c) out << charOf[cells[c][r]];
            out << "|\n";
        }
    }
    return out.str();
}

}  // namespace zd
