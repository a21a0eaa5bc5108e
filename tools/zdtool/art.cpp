/*
 * Turns hand-written text into game assets: a 21 by 21 indexed picture, or a tune held as one
 * frequency in hertz per beat. Both parsers read line by line and stop at the first bad line,
 * throwing an error that carries its number. The tune's list of frequencies is what the last
 * function writes out as text, count first.
 */
#include "tools/zdtool/art.h"

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "sound/title_tune.h"

namespace zd {
namespace {

[[noreturn]] void bad(int lineNo, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(lineNo) + ": " + what);
}

}  // namespace

// Packs three levels of 0 to 2 and a shade of 1 to 9 into one index, blue weighing most and shade
// least. Red 1, green 0, blue 2, shade 3 gives 5 + 162 + 0 + 9 + 2 = 178; valid input spans 5 to
// 247. Nothing is checked here, so callers must check ranges first.
int ramp_index(int red, int green, int blue, int shade) {
    return 5 + 81 * blue + 27 * green + 9 * red + (shade - 1);
}

// Header lines come first, since `picture` switches to row mode for the rest of the text and a
// colour must be defined before a row uses it.
IndexedImage parse_grid(const std::string& text) {
    std::map<char, int> colours;
    std::map<char, bool> clear;
    IndexedImage image;
    image.width = 21;
    image.height = 21;
    image.palette = game_palette();
    bool sprite = false, inPicture = false;
    int row = 0, lineNo = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo;
        // A CRLF file leaves the carriage return on the line, which would make a picture row 22
        // characters long.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inPicture) {
            if (row >= 21) {
                // Only after the last row are blank lines and `;` comments skipped; within the 21
                // rows `;` is an ordinary colour character.
                if (line.empty() || line[0] == ';') continue;
                bad(lineNo, "a picture has 21 rows");
            }
            if (line.size() != 21) bad(lineNo, "a picture row has 21 characters");
            for (int x = 0; x < 21; ++x) {
                const char c = line[static_cast<std::size_t>(x)];
                if (!colours.count(c)) bad(lineNo, std::string("'") + c + "' has no colour");
                image.pixels.push_back(static_cast<std::uint8_t>(colours[c]));
            }
            ++row;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "kind") {
            words >> word;
            if (word != "sprite" && word != "tile") bad(lineNo, "kind is sprite or tile");
            sprite = word == "sprite";
        } else if (word == "colour") {
            std::string ch, how;
            words >> ch >> how;
            if (ch.size() != 1) bad(lineNo, "a colour is named by one character");
            int index = 0;
            if (how == "index") {
                words >> index;
            } else if (how == "ramp") {
                // Values missing at the end of the line keep these starting values, which the
                // check below rejects.
                int r = -1, g = -1, b = -1, d = 0;
                std::string shadeWord;
                words >> r >> g >> b >> shadeWord >> d;
                if (r < 0 || r > 2 || g < 0 || g > 2 || b < 0 || b > 2 || shadeWord != "shade" || d < 1 || d > 9)
                    bad(lineNo, "write `ramp R G B shade D`, levels 0 to 2 and a shade 1 to 9");
                index = ramp_index(r, g, b, d);
            } else if (how == "clear") {
                index = 0;
            } else {
                bad(lineNo, "a colour is `index N`, `ramp R G B shade D` or `clear`");
            }
            // Pixels are stored as single bytes, so the range must hold before the cast above.
            if (index < 0 || index > 255) bad(lineNo, "an index lies within 0 to 255");
            colours[ch[0]] = index;
        } else if (word == "picture") {
            inPicture = true;
        } else {
            bad(lineNo, "expected kind, colour or picture");
        }
    }
    if (row != 21) throw std::runtime_error("the picture needs 21 rows of 21 characters");
    // In a sprite, `clear` and `index 0` both end up transparent; in a tile they are plain index
    // 0.
    if (sprite) image.transparentIndex = 0;
    return image;
}

std::vector<int> parse_tune(const std::string& text) {
    static const std::map<char, int> kStep = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                              {'G', 7}, {'A', 9}, {'B', 11}};
    std::vector<int> notes;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto comment = line.find(';');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            std::size_t p = 0;
            // Only the first letter is upper-cased, so `bb3` reads as B flat in octave 3.
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[p++])));
            if (!kStep.count(letter)) bad(lineNo, "not a note name: " + w);
            int semitone = kStep.at(letter);
            while (p < w.size() && (w[p] == '#' || w[p] == 'b')) semitone += w[p++] == '#' ? 1 : -1;
            if (p >= w.size() || !std::isdigit(static_cast<unsigned char>(w[p]))) bad(lineNo, "a note needs its octave: " + w);
            const int octave = w[p++] - '0';
            int beats = 1;
            if (p < w.size()) {
                if (w[p] != '*' || p + 1 >= w.size()) bad(lineNo, "hold a note with *N: " + w);
                beats = std::stoi(w.substr(p + 1));
                if (beats < 1 || beats > 64) bad(lineNo, "a note is held for 1 to 64 beats: " + w);
            }
            // Accidentals may cross the octave: B#4 gives 60 + 12 = 72, the same as C5.
            const int midi = 12 * (octave + 1) + semitone;
            // Equal temperament around A4, note 69, at 440 Hz; C4 is 60 and rounds to 262.
            const int hz = static_cast<int>(std::lround(440.0 * std::pow(2.0, (midi - 69) / 12.0)));
            if (hz < kLowestNote || hz > kHighestNote)
                bad(lineNo, w + " is " + std::to_string(hz) + " Hz, outside " + std::to_string(kLowestNote) + " to " +
                                std::to_string(kHighestNote));
            // A held note is repeated once per beat, so `C4*3` adds 262 three times.
            for (int i = 0; i < beats; ++i) notes.push_back(hz);
        }
    }
    if (notes.empty()) throw std::runtime_error("the tune has no notes");
    return notes;
}

// The leading count is of beats, not written notes: {262, 262} gives 2, 262, 262, each ended by
// CRLF.
std::string format_sng(const std::vector<int>& notes) {
    std::string out = std::to_string(notes.size()) + "\r\n";
    for (int n : notes) out += std::to_string(n) + "\r\n";
    return out;
}

}  // namespace zd
