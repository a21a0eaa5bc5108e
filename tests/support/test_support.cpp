/*
 * Builds what a game test needs: level, picture and tune files in a scratch folder, a reset game
 * on the virtual host, and a record of the tones it queues. start_level ties these together,
 * writing the files first and then letting the game load them from the current folder. The tone
 * record is a global that fresh_run hooks up and empties, and frequencies reads it back. The rest
 * are helpers for reading files, stepping the random generator and comparing output with golden
 * files.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "run/key_script.h"

namespace fs = std::filesystem;

std::vector<ToneCall> toneCalls;

std::string level_text(const std::vector<int>& cells) {
    std::ostringstream out;
    // Every ninth number ends its line, so one line holds one map column from row 0 to row 8.
    for (std::size_t i = 0; i < cells.size(); ++i) out << cells[i] << ((i % 9 == 8) ? "\r\n" : ",");
    return out.str();
}

static int object_code(char c) {
    switch (c) {
    case '<': return 1;
    case '>': return 2;
    case 'L': return 3;
    case 'B': return 4;
    case '#': return 5;
    case 'H': return 6;
    case '$': return 7;
    case 'S': return 8;
    case 'w': return 9;
    case 'W': return 10;
    // '.' lands here, and so does any character without a code, which makes a typing slip in a
    // drawing an empty cell.
    default: return 0;
    }
}

void write_level(const Scratch& dir, const LevelDrawing& drawing) {
    std::vector<int> obj(kMapCols * kMapRows, 0), pln(kMapCols * kMapRows, 0);
    // Drawings are indexed by row, the files by column: column 3, row 5 goes to 3 * 9 + 5 = 32. A
    // drawing must keep to nine rows, as a row 9 would land in row 0 of the next column.
    for (std::size_t row = 0; row < drawing.objects.size(); ++row)
        for (std::size_t col = 0; col < drawing.objects[row].size(); ++col)
            obj[col * 9 + row] = object_code(drawing.objects[row][col]);
    for (std::size_t row = 0; row < drawing.tiles.size(); ++row)
        for (std::size_t col = 0; col < drawing.tiles[row].size(); ++col) {
            const char c = drawing.tiles[row][col];
            pln[col * 9 + row] = (c >= '1' && c <= '9') ? c - '0' : 0;
        }
    dir.write("1.obj", level_text(obj));
    dir.write("1.pln", level_text(pln));
}

void write_pictures(const Scratch& dir) {
    for (int code = 0; code <= 10; ++code) {
        std::ostringstream spr;
        // The middle row and column get 20 + code, so sprite 3 is a cross of 23 on zeros and a
        // test can tell sprites apart by colour.
        for (int i = 0; i < 21; ++i)
            for (int j = 0; j < 21; ++j) spr << ((i == 10 || j == 10) ? 20 + code : 0) << "\r\n";
        dir.write(std::to_string(code) + ".spr", spr.str());
    }
    for (int code = 1; code <= 9; ++code) {
        // A mark byte, two zero words and the block length, low byte first: 445 is 4 bytes of size
        // plus 21 * 21 pixels. The brace list keeps the zero bytes, which a string literal would
        // stop at.
        std::string grd = {'\xFD', 0, 0, 0, 0, static_cast<char>(445 & 0xFF), static_cast<char>(445 >> 8)};
        // The width is in bits, 21 * 8 = 168, and the height in pixels.
        grd += {static_cast<char>(168), 0, 21, 0};
        grd += std::string(441, static_cast<char>(100 + code));
        dir.write(std::to_string(code) + ".GRD", grd);
    }
}

void write_tune(const Scratch& dir, const std::vector<int>& notes) {
    std::ostringstream out;
    // The count comes first, then one note a line.
    out << notes.size() << "\r\n";
    for (int n : notes) out << n << "\r\n";
    dir.write("1.sng", out.str());
}

HeldFiles files_of(const std::string& folder) {
    HeldFiles files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path().string());
    return files;
}

static void record_tone(int16 frequency, int ticks, double start) { toneCalls.push_back({frequency, ticks, start}); }

void fresh_run() {
    reset_run();
    use_virtual_host();
    host.tone_queued = record_tone;
    toneCalls.clear();
}

std::vector<int> frequencies() {
    std::vector<int> f;
    for (const ToneCall& t : toneCalls) f.push_back(t.frequency);
    return f;
}

// The product may wrap at 32 bits without harm, since only the low 24 bits are kept. State 0 steps
// to 12820163.
std::uint32_t next_random_state(std::uint32_t state) { return (state * 16598013u + 12820163u) & 0xFFFFFFu; }

// Tries the states in turn. The multiplier is odd, so each 24-bit state has exactly one
// predecessor, and the final return is reached only for a value of 2^24 or more.
std::uint32_t state_before(std::uint32_t state) {
    for (std::uint32_t s = 0; s < (1u << 24); ++s)
        if (next_random_state(s) == state) return s;
    return 0;
}

void start_level(const ScratchDir& dir, const LevelDrawing& drawing) {
    fresh_run();
    write_level(dir, drawing);
    write_pictures(dir);
    load_level();
    set_graphics_mode();
    set_text_colour(4);
}

void press(const std::string& name) {
    // A one-line script lets the key names be those the script parser knows.
    const KeyScript script = parse_key_script("1 " + name + "\n");
    if (!script.keys.empty()) push_key(script.keys[0].key);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Splits at the line feed only, so a CR stays on its line, and a final line feed adds no empty
    // line: "a\r\nb\n" gives "a\r" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool golden_matches(const std::string& name, const std::string& actual, std::string* why) {
    const std::string path = std::string(ZD_TEST_DIR) + "/golden/" + name;
    const char* update = std::getenv("ZD_UPDATE_GOLDEN");
    // In update mode nothing is compared: the output becomes the golden file and the call
    // succeeds. On a false result *why is filled in, so why must not be null.
    if (update && *update == '1') {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "no golden file " + path + " (run with ZD_UPDATE_GOLDEN=1 to write it)";
        return false;
    }
    std::ostringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual) return true;
    // The new output goes to the build folder, never beside the golden file.
    const std::string got = std::string(ZD_GOLDEN_ACTUAL_DIR) + "/" + name + ".actual";
    fs::create_directories(fs::path(got).parent_path());
    std::ofstream(got, std::ios::binary) << actual;
    *why = name + " differs from its golden file " + path + "; the new output is in " + got;
    return false;
}


