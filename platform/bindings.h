// The player's own keys: every action, the game's and the host's, bound to
// physical keys and pad buttons, several each. Keys are named by where they
// sit on the keyboard (USB usage codes, the window library's scan codes), so
// a French or German layout plays with the same fingers. Plain data, read
// without a display.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

enum class Action : int {
    // The game's: each gives the game the key the PC keyboard gives.
    Left,
    Right,
    Jump,
    End,
    // The host's: they never reach the game's key buffer.
    Pause,
    Quicksave,
    Quickload,
    Rewind,
    Help,
    Timer,
};
constexpr int kActionCount = 10;
constexpr int kGameActionCount = 4;

inline bool is_game_action(Action a) { return static_cast<int>(a) < kGameActionCount; }

// "left", "quicksave", ...: the names the settings file uses.
const char* action_name(Action a);
// What the key setup, the help and the documents say: "turn and walk left".
const char* action_help(Action a);
bool action_from_name(const std::string& name, Action& out);
// The key a game action gives the game.
Key action_key(Action a);
// One of the keys the game's actions give: the arrows and Esc.
bool is_action_key(Key key);

struct Bindings {
    std::vector<int> keys[kActionCount];  // scan codes
    std::vector<int> pads[kActionCount];  // pad buttons
};

// The host actions pressed since the last look, and those held now.
struct ActionInput {
    int pressed[kActionCount] = {};
    bool held[kActionCount] = {};
    bool heldAway = false;  // the window held the game while it was not focused
};

// A key a key script can name (the arrows, Esc, Enter, Space and the
// printable characters): the only keys the window gives the game, so every
// game it plays can be written down and played again.
bool script_can_name(Key key);

// Arrows and the keypad's arrows walk and jump, Esc ends; Pause, F5, F9,
// Backspace, F1 and F2 are the host's, none of them a key the game reads.
Bindings default_bindings();

// The first action bound to a key or a button, or -1.
int action_of_key(const Bindings& b, int scancode);
int action_of_pad(const Bindings& b, int button);

// Key names: "Left", "A", "F5", "Keypad4", "Backspace"; any case reads.
// A key with no name of its own is "Scan123".
std::string key_label(int scancode);
bool key_from_label(const std::string& label, int& scancode);
// Pad buttons in the usual controller layout: "A", "Start", "DpadLeft".
std::string pad_label(int button);
bool pad_from_label(const std::string& label, int& button);

// "Left, Keypad4" — the keys of one action for the settings file and help.
std::string key_list(const std::vector<int>& codes, bool pad);
// Reads such a list; "none" or an empty one binds nothing. On a bad name,
// false with `bad` set to it.
bool parse_key_list(const std::string& text, bool pad, std::vector<int>& out, std::string& bad);

// One row of the keys' table: an action with its keys, or a key the window
// handles itself. The one source of --help's keys, the manual page's KEYS
// and the README's table (tests/desktop checks them), and for the help list.
struct KeyRow {
    std::string keys;  // "Left, Keypad4"; empty for none
    std::string pads;  // "DpadLeft"; empty for none
    const char* what;  // one line: "turn and walk left"
    const char* more;  // further sentences for the manual page and the README, or ""
};

// Every action with its keys and buttons in `b`, in order, then the
// window's own keys.
std::vector<KeyRow> key_rows(const Bindings& b);
// "Left, Keypad4 / DpadLeft": the keys, then the buttons after a slash.
std::string key_row_keys(const KeyRow& row);
// "Turn and walk left. The first press turns, the next ones walk."
std::string key_row_text(const KeyRow& row);
