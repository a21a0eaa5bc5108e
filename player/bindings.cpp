/*
 * Turns key and button codes into words and back, and lays out the rows that describe the keys.
 * Lists are built on single labels: key_list joins what key_label or pad_label writes, and
 * parse_key_list splits at commas and hands each piece to key_from_label or pad_from_label.
 * Writing and reading share the name tables, so a new name needs one entry, while a new numbered
 * range needs a change on both sides. No state is kept between calls.
 */
#include "player/bindings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/text.h"

namespace {

// The texts are string literals, which last as long as the program, so key_rows can hand out the
// bare pointers.
struct ActionInfo {
    const char* name;
    const char* help;
    const char* more;  // for the manual page and the README
};

// Indexed by the Action's value, so the entries must stand in the enum's order: action_name casts
// the action to an index and action_from_name casts the index back. An entry left out would leave
// null pointers at the end, which same_text cannot compare.
const ActionInfo kActions[kActionCount] = {
    {"left", "turn and walk left", "The first press turns, the next ones walk."},
    {"right", "turn and walk right", "The first press turns, the next ones walk."},
    {"jump", "jump", ""},
    {"end", "end the game", "As when the lives run out: \"game over\"."},
    {"pause", "pause and go on",
     "The frames and the tones hold and \"paused\" shows, as whenever the game is held; pressed again, the game "
     "goes on where it stopped."},
    {"quicksave", "save the game", "Into the save slot chosen in the menu, 1 to 4, kept in the player's files."},
    {"quickload", "load the saved game",
     "From the slot chosen in the menu; also on the title and over the closing text."},
    {"rewind", "rewind while held",
     "The last minute, frame by frame, twice as fast after a second and four times after two; the picture and "
     "the tones go back with it, also out of \"game over\". Held on a second where a load left the game, it goes "
     "back to the moment before the load."},
    {"help", "show the keys", "The keys in use, over the picture; pressed again, hidden."},
    {"timer", "show the timer", "The time played, frames divided by 70 as m:ss.cc, beside the picture."},
    {"menu", "open the menu",
     "Also Start held. Resume, the save slot, save, load, undo the load, restart the level, choose a level, "
     "the settings (each kept in the settings file) and quit; the game holds meanwhile."},
    {"screenshot", "save a screenshot",
     "The picture as a PNG file in the pictures folder (XDG_PICTURES_DIR, else ~/Pictures)."},
};

// What the window does itself, whatever the bindings.
const KeyRow kWindowKeys[] = {
    {"Alt+Enter", "", "fullscreen on, off", "As the menu's setting."},
    {"", "left stick", "walk and jump", "As the arrows do."},
    {"arrows, Enter, Esc", "d-pad, A, B", "move in a menu", "Enter, Space, A or Start chooses; Esc, B or Back goes back."},
    {"Enter, Space, letters, digits", "", "leave the title",
     "And cut short the closing text; the game's keys above do too. The window's own keys never reach the game."},
};

// Searched from both ends: by code in key_label, by name in key_from_label.
struct Named {
    const char* name;
    int code;
};

// The keys with a name of their own, by usage code.
const Named kKeyNames[] = {
    {"Return", 40},      {"Escape", 41},       {"Backspace", 42},    {"Tab", 43},
    {"Space", 44},       {"Minus", 45},        {"Equals", 46},       {"LeftBracket", 47},
    {"RightBracket", 48}, {"Backslash", 49},   {"NonUSHash", 50},    {"Semicolon", 51},
    {"Apostrophe", 52},  {"Grave", 53},        {"Comma", 54},        {"Period", 55},
    {"Slash", 56},       {"CapsLock", 57},     {"PrintScreen", 70},  {"ScrollLock", 71},
    {"Pause", 72},       {"Insert", 73},       {"Home", 74},         {"PageUp", 75},
    {"Delete", 76},      {"End", 77},          {"PageDown", 78},     {"Right", 79},
    {"Left", 80},        {"Down", 81},         {"Up", 82},           {"NumLock", 83},
    {"KeypadDivide", 84}, {"KeypadMultiply", 85}, {"KeypadMinus", 86}, {"KeypadPlus", 87},
    {"KeypadEnter", 88}, {"KeypadPeriod", 99}, {"NonUSBackslash", 100}, {"Menu", 101},
    {"LeftCtrl", 224},   {"LeftShift", 225},   {"LeftAlt", 226},     {"LeftGUI", 227},
    {"RightCtrl", 228},  {"RightShift", 229},  {"RightAlt", 230},    {"RightGUI", 231},
};

// The index is the button's number, so the order matters: "DpadLeft", at index 13, is button 13.
const char* const kPadNames[kPadNamedButtons] = {
    "A",          "B",           "X",         "Y",           "Back",     "Guide",     "Start", "LeftStick",
    "RightStick", "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight",
};

// Ignores case, byte by byte. The casts are needed because tolower is undefined for a negative
// char.
bool same_text(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    // Both must end together: "Page" against "PageUp" stops at i = 4 with a 'U' left, so they
    // differ.
    return i == a.size() && !b[i];
}

// A whole number after `prefix`, the rest of the label.
bool number_after(const std::string& label, const char* prefix, int low, int high, int& out) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    // At least one character must follow the prefix, so "F" alone is no function key.
    if (label.size() <= n || !same_text(label.substr(0, n), prefix)) return false;
    // "KeypadPlus" has the prefix "Keypad" but leaves "Plus", which is no number, so
    // key_from_label goes on to its names.
    return parse_digits_in(std::string_view(label).substr(n), low, high, out);
}

// "F5", "Keypad4": appended, not prepended, which GCC 12 misreads as overlap.
std::string numbered(const char* prefix, int n) { return std::string(prefix).append(std::to_string(n)); }

}  // namespace

const char* action_name(Action a) { return kActions[static_cast<int>(a)].name; }
const char* action_help(Action a) { return kActions[static_cast<int>(a)].help; }

// `out` keeps its value when no name matches.
bool action_from_name(const std::string& name, Action& out) {
    for (int i = 0; i < kActionCount; ++i)
        if (same_text(name, kActions[i].name)) {
            out = static_cast<Action>(i);
            return true;
        }
    return false;
}

// Runs of consecutive codes are worked out by arithmetic first; the table is searched for the
// rest.
std::string key_label(int code) {
    if (code >= kKeyA && code < kKeyA + 26) return std::string(1, static_cast<char>('A' + code - kKeyA));
    // The code of 0 comes after that of 9, so this run ends just below kKey0 and 0 has a line of
    // its own.
    if (code >= kKey1 && code < kKey0) return std::string(1, static_cast<char>('1' + code - kKey1));
    if (code == kKey0) return "0";
    if (code >= kKeyF1 && code < kKeyF1 + 12) return numbered("F", code - kKeyF1 + 1);
    // A second run, counted from its own start: kKeyF13 + 2 gives 2 + 13, "F15".
    if (code >= kKeyF13 && code < kKeyF13 + 12) return numbered("F", code - kKeyF13 + 13);
    if (code >= kKeypad1 && code < kKeypad0) return numbered("Keypad", code - kKeypad1 + 1);
    if (code == kKeypad0) return "Keypad0";
    for (const Named& n : kKeyNames)
        if (n.code == code) return n.name;
    // A code found nowhere above is still written, as a number that key_from_label reads back up
    // to kKeyCodeMax.
    return numbered("Scan", code);
}

bool key_from_label(const std::string& label, int& code) {
    // One character can only be a letter or a digit; the other forms are longer, so the search
    // ends here either way.
    if (label.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        if (c >= 'A' && c <= 'Z') return code = kKeyA + (c - 'A'), true;
        if (c >= '1' && c <= '9') return code = kKey1 + (c - '1'), true;
        if (c == '0') return code = kKey0, true;
        return false;
    }
    int n = 0;
    if (number_after(label, "F", 1, 24, n)) return code = key_f(n), true;
    if (number_after(label, "Keypad", 0, 9, n)) return code = keypad(n), true;
    // A named key can be given by number too: "Scan80" reads as 80, which key_label then writes as
    // "Left".
    if (number_after(label, "Scan", 1, kKeyCodeMax, n)) return code = n, true;
    for (const Named& k : kKeyNames)
        if (same_text(label, k.name)) return code = k.code, true;
    return false;
}

std::string pad_label(int button) {
    if (button >= 0 && button < kPadNamedButtons) return kPadNames[button];
    return numbered("Button", button);
}

bool pad_from_label(const std::string& label, int& button) {
    for (int i = 0; i < kPadNamedButtons; ++i)
        if (same_text(label, kPadNames[i])) return button = i, true;
    // Named buttons have a number as well: "Button0" reads as 0, which pad_label writes as "A".
    return number_after(label, "Button", 0, kPadButtonMax, button);
}

std::string key_list(const std::vector<int>& codes, bool pad) {
    // An action without keys gets a word, which parse_key_list takes back as an empty list.
    if (codes.empty()) return "none";
    std::string s;
    for (int c : codes) {
        if (!s.empty()) s += ", ";
        s += pad ? pad_label(c) : key_label(c);
    }
    return s;
}

bool parse_key_list(const std::string& text, bool pad, std::vector<int>& out, std::vector<std::string>& bad) {
    // Cleared before anything else, so both lists speak of this text alone, also on the early
    // return.
    out.clear();
    bad.clear();
    const std::string all = trimmed(text);
    // "none" counts only as the whole text; in "Left, none" it is looked up as a key and lands in
    // `bad`.
    if (all.empty() || same_text(all, "none")) return true;
    // For keys, "Left, a, LEFT, Foo" puts 80 and kKeyA in `out`, drops the second 80, puts "Foo"
    // in `bad` and returns false. A bad name does not stop the pass, so the caller gets all of
    // them at once.
    for (std::size_t start = 0;;) {
        const std::size_t comma = all.find(',', start);
        // A comma at the end leaves an empty last item, which matches no label and so goes to
        // `bad`.
        const std::string item = trimmed(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        int code = 0;
        if (!(pad ? pad_from_label(item, code) : key_from_label(item, code))) bad.push_back(item);
        else if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
        if (comma == std::string::npos) return bad.empty();
        start = comma + 1;
    }
}

// Row `a` belongs to the Action of value `a`. An action without keys gets "" here, not key_list's
// "none", because key_row_keys tests for empty to decide on the slash.
std::vector<KeyRow> key_rows(const Bindings& b) {
    std::vector<KeyRow> rows;
    for (int a = 0; a < kActionCount; ++a)
        rows.push_back(KeyRow{b.keys[a].empty() ? "" : key_list(b.keys[a], false),
                              b.pads[a].empty() ? "" : key_list(b.pads[a], true), kActions[a].help, kActions[a].more});
    // These go last, so that the actions' rows keep their indexes.
    for (const KeyRow& row : kWindowKeys) rows.push_back(row);
    return rows;
}

std::string key_row_keys(const KeyRow& row) {
    if (row.pads.empty()) return row.keys;
    return row.keys.empty() ? row.pads : row.keys + " / " + row.pads;
}

std::string key_row_text(const KeyRow& row) {
    std::string text = row.what;
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += '.';
    // `more` may be empty but not null, as its first character is read: for "jump" it is "", and
    // the text is "Jump.".
    if (*row.more) text.append(" ").append(row.more);
    return text;
}
