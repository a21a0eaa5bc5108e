/*
 * Links the Tiled editor to a level folder: it installs the extension script, hands a level out as
 * tab-separated text and takes the edited text back. level_for_tiled sends the size, one line per
 * code with its picture, then both layers; save_from_tiled expects just the size and the layers.
 * Pictures are kept as PNGs in a cache folder and named by path in the text. Both directions list
 * cells column by column, so values_line and read_values must change together.
 */
#include "tools/zdtool/tiled.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "os/os.h"
#include "platform/fnv.h"
#include "run/level_check.h"
#include "run/level_files.h"
#include "tools/zdtool/pictures.h"

extern const char kTiledExtensionText[];  // generated from tools/tiled/zeltrona.js

namespace zd {
namespace {

namespace fs = std::filesystem;

// Indexed by object code, 1 to 10 as level_for_tiled asks for them; a new code needs a name here.
const char* const kObjectNames[] = {"",      "player facing left", "player facing right", "lift",
                                    "block", "plain",              "hazard",              "prize",
                                    "spring", "walker facing left", "walker facing right"};

// Unset and empty variables both give an empty string, so callers simply move on to the next
// place.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string hex32(std::uint32_t v) {
    // Eight digits and the closing zero. The padding keeps the names made from it equally long.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// A picture for a code the folder has no picture for: a crossed frame, the
// rest see-through.
IndexedImage marker_image() {
    IndexedImage image;
    image.width = image.height = kCell;
    image.palette = game_palette();
    image.transparentIndex = 0;
    image.pixels.assign(kCell * kCell, 0);
    // 5 + 180 + 8 = 193: five fixed entries come first, then ramps of nine shades, of which the
    // last is the brightest.
    const std::uint8_t magenta = 5 + 9 * 20 + 8;  // ramp red 2, blue 2, brightest shade
    for (int i = 0; i < kCell; ++i) {
        image.at(i, 0) = image.at(i, kCell - 1) = image.at(0, i) = image.at(kCell - 1, i) = magenta;
        image.at(i, i) = image.at(kCell - 1 - i, i) = magenta;
    }
    return image;
}

// Written once under a name made from what it shows, so a changed picture
// gets a new file and a .tmx saved earlier keeps the one it names.
std::string keep_png(const std::string& pictures, const std::string& stem, const std::string& source,
                     const IndexedImage& image) {
    const std::string path = join_path(pictures, stem + "-" + hex32(fnv1a32(source)) + ".png");
    if (!file_exists(path)) {
        // Written under a scratch name and then renamed, so a half-written picture does not appear
        // under the final name, where file_exists would accept it for good. The process id keeps
        // two runs from writing to the same scratch file.
        const std::string scratch = path + ".part" + std::to_string(os::process_id());
        write_png(scratch, image);
        fs::rename(scratch, path);
    }
    return path;
}

struct Picture {
    std::string path, name;
};

// A missing or unreadable picture file does not stop the export: the code gets the marker, and the
// reason goes into the name shown to the user.
Picture level_picture(const std::string& dir, const std::string& pictures, bool tile, int code) {
    const std::string file = std::to_string(code) + (tile ? ".GRD" : ".spr");
    const std::string what = tile ? "tile " + std::to_string(code) : kObjectNames[code];
    const std::string path = join_path(dir, file);
    if (file_exists(path)) {
        try {
            const std::string bytes = read_file(path);
            const IndexedImage image = tile ? grd_to_image(bytes) : spr_to_image(bytes);
            return {keep_png(pictures, (tile ? "tile-" : "object-") + std::to_string(code), bytes, image), what};
        } catch (const std::runtime_error& e) {
            return {keep_png(pictures, "marker", "", marker_image()), what + " (" + file + ": " + e.what() + ")"};
        }
    }
    return {keep_png(pictures, "marker", "", marker_image()), what + " (" + file + " is missing)"};
}

std::string values_line(const char* name, const std::int16_t (&layer)[kCols][kRows]) {
    std::string out = name;
    // A tab follows the name and commas separate the codes. Rows run fastest, so the first codes
    // are column 0 from top to bottom.
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) out += (c || r ? ',' : '\t') + std::to_string(layer[c][r]);
    return out + "\n";
}

void read_values(const std::string& text, std::int16_t (&layer)[kCols][kRows], const std::string& name) {
    std::istringstream in(text);
    std::string field;
    int k = 0;
    while (std::getline(in, field, ',')) {
        std::size_t used = 0;
        long v = 0;
        try {
            // stol stops at the first odd character, so "12x" gives used = 2 for a field of 3 and
            // is refused below. When it throws, used stays 0, which refuses empty fields too.
            v = std::stol(field, &used);
        } catch (const std::exception&) {
        }
        if (used == 0 || used != field.size() || v < -32768 || v > 32767)
            throw std::invalid_argument(name + ": \"" + field + "\" is not a code from -32768 to 32767");
        if (k >= kCols * kRows) break;
        // The reverse of values_line: k = kRows lands in column 1, row 0.
        layer[k / kRows][k % kRows] = static_cast<std::int16_t>(v);
        ++k;
    }
    // After exactly enough codes the last getline fails and in turns false. If it is still good
    // here, the loop broke off at a surplus code.
    if (k != kCols * kRows || in)
        throw std::invalid_argument(name + ": not " + std::to_string(kCols * kRows) + " codes");
}

}  // namespace

std::string tiled_extension(const std::string& program) {
    // The one line the installer fills in: the zdtool the extension runs.
    std::string text = kTiledExtensionText;
    const std::string mark = "const zdtool = \"zdtool\";";
    const std::size_t at = text.find(mark);
    // The marked line must stand in the script character for character. Its absence is a mistake
    // in the build and not in the user's input, hence logic_error.
    if (at == std::string::npos) throw std::logic_error("the built-in Tiled extension names no zdtool");
    std::string quoted = "\"";
    for (char c : program) {
        // Backslashes and quotes are escaped for the script's string: C:\bin becomes C:\\bin.
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    text.replace(at, mark.size(), "const zdtool = " + quoted + "\";");
    return text;
}

std::string tiled_extensions_dir() {
#if defined(_WIN32)
    // The per-user extensions folder differs by platform. On other systems XDG_CONFIG_HOME goes
    // before the .config folder in the home folder.
    if (!env("LOCALAPPDATA").empty()) return env("LOCALAPPDATA") + "/Tiled/extensions";
#elif defined(__APPLE__)
    if (!env("HOME").empty()) return env("HOME") + "/Library/Preferences/Tiled/extensions";
#else
    if (!env("XDG_CONFIG_HOME").empty()) return env("XDG_CONFIG_HOME") + "/tiled/extensions";
    if (!env("HOME").empty()) return env("HOME") + "/.config/tiled/extensions";
#endif
    throw std::runtime_error("no home folder to find Tiled's extensions folder in: name the folder");
}

std::string install_tiled_extension(const std::string& dir, const std::string& program) {
    // Creates missing parent folders and accepts an existing one, so installing again just
    // rewrites the script.
    fs::create_directories(dir);
    const std::string path = join_path(dir, "zeltrona.js");
    write_file(path, tiled_extension(program));
    return path;
}

std::string tiled_pictures_dir() {
    // XDG_CACHE_HOME wins on every platform, then LOCALAPPDATA on Windows, then .cache in the home
    // folder.
    std::string base = env("XDG_CACHE_HOME");
#if defined(_WIN32)
    if (base.empty()) base = env("LOCALAPPDATA");
#endif
    if (base.empty() && !env("HOME").empty()) base = env("HOME") + "/.cache";
    if (base.empty()) throw std::runtime_error("no home folder to keep Tiled's pictures in");
    return base + "/zeltrona/tiled";
}

std::string level_for_tiled(const std::string& dir, const std::string& pictures) {
    const LevelFiles level = read_level_files(dir);
    fs::create_directories(pictures);
    std::ostringstream out;
    out << "size\t" << kCols << '\t' << kRows << '\t' << kCell << "\n";
    // Every code the folder has a picture for, then the odd codes the level
    // holds, so each cell comes back as it was.
    std::set<int> oddTiles, oddObjects;
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) {
            // Tile codes 1 to 9 and object codes 1 to 10 get their own picture lines below; the
            // rest are collected here. The sets drop repeats and put the codes in ascending order.
            if (level.tile[c][r] < 1 || level.tile[c][r] > 9) oddTiles.insert(level.tile[c][r]);
            if (level.object[c][r] < 1 || level.object[c][r] > 10) oddObjects.insert(level.object[c][r]);
        }
    // 0 gets no picture line.
    oddTiles.erase(0);
    oddObjects.erase(0);
    const std::string marker = keep_png(pictures, "marker", "", marker_image());
    auto line = [&](const char* layer, int code, const std::string& path, const std::string& name) {
        out << "picture\t" << layer << '\t' << code << '\t' << path << '\t' << name << "\n";
    };
    for (int code = 1; code <= 9; ++code) {
        const Picture p = level_picture(dir, pictures, true, code);
        line("tiles", code, p.path, p.name);
    }
    for (int code : oddTiles)
        line("tiles", code, marker, code == -1 ? "no tile, written as -1" : "tile code " + std::to_string(code) + ", no picture");
    for (int code = 1; code <= 10; ++code) {
        const Picture p = level_picture(dir, pictures, false, code);
        line("objects", code, p.path, p.name);
    }
    for (int code : oddObjects) line("objects", code, marker, "object code " + std::to_string(code) + ", no sprite");
    out << values_line("tiles", level.tile) << values_line("objects", level.object);
    return out.str();
}

void save_from_tiled(const std::string& dir, const std::string& input, std::ostream& out) {
    LevelFiles level;
    std::istringstream lines(input);
    std::string line;
    std::set<std::string> seen;
    int cols = -1, rows = -1;
    while (std::getline(lines, line)) {
        // Input with CR LF line ends would otherwise leave a CR on the last code, and read_values
        // would refuse it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (key == "size") {
            std::istringstream size(rest);
            if (!(size >> cols >> rows)) throw std::invalid_argument("size: not two numbers");
            // A wrong size is reported as a normal answer, while malformed input throws. The size
            // line should come first: after a layer of the wrong length, read_values would already
            // have thrown.
            if (cols != kCols || rows != kRows) {
                out << "refused\nThe game's level is " << kCols << " columns by " << kRows << " rows; this map is "
                    << cols << " by " << rows << ". Give it back the game's size (Map > Resize Map) to save it.\n";
                return;
            }
        } else if (key == "tiles") {
            read_values(rest, level.tile, key);
        } else if (key == "objects") {
            read_values(rest, level.object, key);
        } else {
            throw std::invalid_argument("unknown line \"" + key + "\"");
        }
        seen.insert(key);
    }
    // Unknown keys have thrown by now, so three different keys mean that the size and both layers
    // are there. A repeated line does not count twice; the later one replaces the earlier.
    if (seen.size() != 3) throw std::invalid_argument("a level is a size, a tiles and an objects line");
    std::ostringstream report;
    bool refused = false;
    const int status = check_level(level, dir, report, refused);
    // The check runs before anything is written, so a refused level leaves the files in the folder
    // as they were. A level with mere problems is still saved. The first line of the answer is the
    // verdict, followed by the report.
    if (!refused) write_level_files(level, dir);
    out << (refused ? "refused" : status ? "problems" : "fine") << "\n" << report.str();
}

}  // namespace zd
