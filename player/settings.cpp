/*
 * Turns NAME = VALUE text into a Settings value and back, and reads and writes the user's files.
 * One table, kFields, drives the lookup, the range checks and the writer for plain settings, while
 * key. and pad. names take a separate path to the bindings. load_settings fetches the bytes, lets
 * reads_as_settings accept or refuse them, then prints what parse_settings warns about. A refused
 * file leaves the defaults, and a bad value leaves the one before it. The window's place has its
 * own one-line format, with a writer and a reader that must stay in step.
 */
#include "player/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "os/os.h"
#include "platform/text.h"
#include "run/run_files.h"

namespace {

enum class Kind { Number, Switch };

// One plain setting. The kind says which member pointer is set; the other is null and must not be
// followed. The bounds count for numbers alone.
struct Field {
    const char* name;
    Kind kind;
    int low, high;
    int Settings::*number;
    bool Settings::*on;
    const char* help;
};

// Names must be in lower case here, because parse_settings lowers what it read before comparing.
// The order of the rows is also the order of the lines in a written file.
const Field kFields[] = {
    {"scale", Kind::Number, 0, 16, &Settings::scale, nullptr, "window size in multiples of 320x240; 0 = the largest that fits"},
    {"fullscreen", Kind::Switch, 0, 0, nullptr, &Settings::fullscreen, "start in fullscreen (Alt+Enter toggles)"},
    {"square-pixels", Kind::Switch, 0, 0, nullptr, &Settings::squarePixels, "square pixels instead of the 4:3 picture"},
    {"mute", Kind::Switch, 0, 0, nullptr, &Settings::mute, "no sound, same timing"},
    {"volume", Kind::Number, 0, 100, &Settings::volume, nullptr, "loudness in percent"},
    {"pause-unfocused", Kind::Switch, 0, 0, nullptr, &Settings::pauseUnfocused, "hold the game while the window is not focused"},
    {"timer", Kind::Switch, 0, 0, nullptr, &Settings::timer, "show the time played beside the picture"},
    {"speed", Kind::Number, 25, 100, &Settings::speed, nullptr, "game speed in percent, 25 to 100; below 100 the run is assisted"},
    {"fps", Kind::Number, 1, 1000, &Settings::fps, nullptr, "frames per second at 100 % speed (the game was made for 70)"},
};

std::string lower(std::string s) {
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Leaves `out` alone when the word is none of these, so a caller can pass the live setting and
// keep its value on failure.
bool read_switch(const std::string& v, bool& out) {
    const std::string s = lower(v);
    // The comma makes this two steps: store into `out`, then return true.
    if (s == "yes" || s == "on" || s == "true" || s == "1") return out = true, true;
    if (s == "no" || s == "off" || s == "false" || s == "0") return out = false, true;
    return false;
}

std::string shown_value(const Settings& s, const Field& f) {
    if (f.kind == Kind::Switch) return s.*f.on ? "yes" : "no";
    return std::to_string(s.*f.number);
}

// "key.left" or "pad.jump": the action and whether it names pad buttons.
bool binding_name(const std::string& name, Action& action, bool& pad) {
    std::string rest;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("key.", 0) == 0) pad = false, rest = name.substr(4);
    else if (name.rfind("pad.", 0) == 0) pad = true, rest = name.substr(4);
    else return false;
    // A known prefix with an unknown action also gives false; parse_settings then finds no such
    // field and reports an unknown setting.
    return action_from_name(rest, action);
}

}  // namespace

namespace {

// A line without its comment and the blanks around what is left.
std::string content_of(const std::string& raw) { return trimmed(std::string_view(raw).substr(0, raw.find('#'))); }

// Names as settings have them: scale, square-pixels, key.left.
bool setting_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

}  // namespace

// Works line by line on a Settings that starts with the defaults, so a line only overrides. When a
// name comes twice, the later good value wins.
SettingsRead parse_settings(const std::string& text) {
    SettingsRead read;
    Settings& s = read.settings;
    if (text.size() > kSettingsMaxBytes) {
        // Worded to follow the file's name, which load_settings prints in front; there is no line
        // number since no line was read.
        read.warnings.push_back(std::string("is not read: ") + kSettingsTooLong + "; using the defaults");
        return read;
    }
    std::istringstream in{std::string(without_bom(text))};
    std::string raw;
    int lineNo = 0;
    // Captures lineNo by reference, so each warning carries the number of the line being read at
    // that moment.
    auto warn = [&](const std::string& why) { read.warnings.push_back("line " + std::to_string(lineNo) + ": " + why); };
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::string line = content_of(raw);
        if (line.empty()) continue;
        // Only the first = divides the line; further ones belong to the value.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            warn("expected NAME = VALUE, found \"" + shown(line, 40) + "\"; ignored");
            continue;
        }
        // The name is matched without regard to case, but the value keeps its own so that warnings
        // echo it as written.
        const std::string name = lower(trimmed(std::string_view(line).substr(0, eq)));
        const std::string value = trimmed(std::string_view(line).substr(eq + 1));
        Action action{};
        bool pad = false;
        if (binding_name(name, action, pad)) {
            const int a = static_cast<int>(action);
            // A reference into the settings: assigning to it below changes the binding, and the
            // warning reads it afterwards to tell what is now in force.
            std::vector<int>& slot = pad ? s.bindings.pads[a] : s.bindings.keys[a];
            // Collected apart from the slot so that a list with no good name can be dropped. A
            // list that parses without error is stored even when empty, which is how an action
            // loses its keys.
            std::vector<int> codes;
            std::vector<std::string> bad;
            // The good names of a list count; with none, the earlier value holds.
            if (parse_key_list(value, pad, codes, bad) || !codes.empty()) slot = codes;
            if (!bad.empty()) {
                std::string names;
                for (const std::string& b : bad) names += (names.empty() ? "\"" : ", \"") + shown(b, 40) + "\"";
                const char* kind = pad ? "pad button" : "key";
                warn(name + ": unknown " + kind + (bad.size() > 1 ? "s " : " ") + names + "; using " + key_list(slot, pad));
            }
            continue;
        }
        const Field* field = nullptr;
        for (const Field& f : kFields)
            if (name == f.name) field = &f;
        if (!field) {
            warn("unknown setting \"" + shown(name, 40) + "\"; ignored");
            continue;
        }
        // The value goes straight into the member the row points at, with no copy in between.
        const bool good = field->kind == Kind::Switch ? read_switch(value, s.*field->on)
                                                      : parse_digits_in(value, field->low, field->high, s.*field->number);
        if (!good) {
            // The value read before, a line above or the default, holds.
            const std::string want = field->kind == Kind::Switch
                                         ? std::string("yes or no")
                                         : "a whole number from " + std::to_string(field->low) + " to " + std::to_string(field->high);
            warn(name + " is " + want + ", not \"" + shown(value, 40) + "\"; using " + shown_value(s, *field));
        }
    }
    return read;
}

// Checks form, not meaning: "colour = 5" passes here though parse_settings would warn of an
// unknown setting, while "two words = 5" fails for the blank in its name. Empty text passes.
bool reads_as_settings(const std::string& text) {
    // A zero byte marks the content as something other than text.
    if (text.size() > kSettingsMaxBytes || text.find('\0') != std::string::npos) return false;
    std::istringstream in{std::string(without_bom(text))};
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = content_of(raw);
        const std::size_t eq = line.find('=');
        if (!line.empty() && (eq == std::string::npos || !setting_name(trimmed(std::string_view(line).substr(0, eq)))))
            return false;
    }
    return true;
}

std::string settings_text(const Settings& s) {
    std::string text =
        "# zeltrona's settings; the command line overrides them. zeltrona --write-settings\n"
        "# writes this file anew, zeltrona --setup-keys asks for the keys in the window.\n"
        "# Keys are named by their place on a US keyboard, whatever the layout: Left, A,\n"
        "# F5, Keypad4, Space, Return...; pad buttons as on a controller: A, B, X, Y, Back,\n"
        "# Start, LeftShoulder, DpadLeft... Several are separated by commas; none binds none.\n";
    auto line = [&](const std::string& setting, const std::string& help) {
        std::string l = setting;
        // Pads so that the comments line up: "fullscreen = no" has 15 characters and gets 15
        // blanks. A setting of 30 or more still gets one, to keep the # apart from the value.
        l += l.size() < 30 ? std::string(30 - l.size(), ' ') : " ";
        text += l + "# " + help + "\n";
    };
    for (const Field& f : kFields) line(std::string(f.name) + " = " + shown_value(s, f), f.help);
    // The same index picks the action and its lists, so the actions must be numbered from 0
    // without gaps.
    for (int a = 0; a < kActionCount; ++a) {
        const Action action = static_cast<Action>(a);
        line(std::string("key.") + action_name(action) + " = " + key_list(s.bindings.keys[a], false),
             std::string("keys to ") + action_help(action));
        line(std::string("pad.") + action_name(action) + " = " + key_list(s.bindings.pads[a], true),
             std::string("pad buttons to ") + action_help(action));
    }
    return text;
}

std::string settings_path() { return os::join_path(os::config_folder(), "zeltrona/zeltrona.ini"); }
std::string state_folder() { return os::join_path(os::state_folder(), "zeltrona"); }
std::string quicksave_path() { return os::join_path(state_folder(), "quicksave"); }
std::string window_place_path() { return os::join_path(state_folder(), "window"); }

std::string window_place_text(const WindowPlace& p) {
    return "# where the window was left: x y width height, then fullscreen or windowed\n" + std::to_string(p.x) + " " +
           std::to_string(p.y) + " " + std::to_string(p.w) + " " + std::to_string(p.h) +
           (p.fullscreen ? " fullscreen\n" : " windowed\n");
}

// Takes the first line that is neither empty nor a comment. The numbers may be partly filled in
// even when the result is not known, so look at `known` before using them.
WindowPlace read_window_place(const std::string& text) {
    WindowPlace p;
    std::istringstream in(text);
    std::string line;
    // The loop's body is empty on purpose: the condition does the reading and stops at the data
    // line or at the end of the text.
    while (std::getline(in, line) && (line.empty() || line[0] == '#')) {}
    std::istringstream fields(line);
    std::string word[5];
    // Words that are missing stay empty, and an empty fifth word makes the place unknown. Anything
    // after the fifth is ignored.
    for (std::string& w : word) fields >> w;
    auto number = [](const std::string& w, int low, int high, int& out) {
        // The sign is split off and put back because the digits are parsed as a number from 0 up:
        // "-12" is read as 12 and stored as -12.
        const bool negative = !w.empty() && w[0] == '-';
        int n = 0;
        if (!parse_digits_in(std::string_view(w).substr(negative ? 1 : 0), 0, 100000, n)) return false;
        out = negative ? -n : n;
        return out >= low && out <= high;
    };
    // The position may be negative, but a width or height below 1 is refused.
    p.known = number(word[0], -100000, 100000, p.x) && number(word[1], -100000, 100000, p.y) &&
              number(word[2], 1, 100000, p.w) && number(word[3], 1, 100000, p.h) &&
              (word[4] == "fullscreen" || word[4] == "windowed");
    p.fullscreen = p.known && word[4] == "fullscreen";
    return p;
}

bool write_user_file(const std::string& path, const std::string& bytes, int& error) {
    // Only a file is replaced: a pipe or a device there would take the
    // bytes, or hold the game until someone reads it.
    const os::Place place = os::place_of(path);
    // A path where nothing exists passes, since a new file may be made there.
    if (place.exists && !place.regular) {
        error = os::kind_of(path) == os::Kind::Folder ? EISDIR : os::kNotAFile;
        return false;
    }
    // The assignment is meant: zero is success, and any other value is already in `error` for the
    // caller.
    if ((error = os::make_folders_to(path))) return false;
    return write_whole_file(path, bytes.data(), bytes.size(), error, true);
}

SettingsFile load_settings(const std::string& path) {
    SettingsFile file;
    std::string text;
    const os::Read r = os::read_file(path, kSettingsMaxBytes, text);
    const std::string name = shown(path, kShownPath);
    // Returns with an empty refusal, so writing a new file stays allowed. A missing result with
    // another error goes on to be refused.
    if (r.kind == os::Kind::Missing && r.error == ENOENT) return file;
    // The order counts: the text is judged only when reading gave no error, and the size error
    // comes first to get its own wording.
    const std::string refusal = r.error == EFBIG ? std::string("it cannot be read: ") + kSettingsTooLong
                                : r.error ? "it cannot be read: " + read_refusal(r, kSettingsMaxBytes)
                                : reads_as_settings(text) ? "" : "it does not read as settings";
    if (!refusal.empty()) {
        std::fprintf(stderr, "zeltrona: the settings file %s: %s; using the defaults\n", name.c_str(), refusal.c_str());
        file.refusal = refusal;
        return file;
    }
    // Warnings from here on do not set the refusal: a file with bad values still counts as
    // settings.
    const SettingsRead read = parse_settings(text);
    for (const std::string& w : read.warnings) std::fprintf(stderr, "zeltrona: %s %s\n", name.c_str(), w.c_str());
    file.settings = read.settings;
    return file;
}
