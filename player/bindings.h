// The words for the player's keys: each action's name in the settings file
// and its help, and the names of keys and pad buttons, read and written.
// The codes themselves are the window interface's (platform/window.h).
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

// "left", "quicksave", ...: the names the settings file uses.
const char* action_name(Action a);
// What the key setup, the help and the documents say: "turn and walk left".
const char* action_help(Action a);
bool action_from_name(const std::string& name, Action& out);

// Key names: "Left", "A", "F5", "Keypad4", "Backspace"; any case reads.
// A key with no name of its own is "Scan123".
std::string key_label(int code);
bool key_from_label(const std::string& label, int& code);
// Pad buttons in the usual controller layout: "A", "Start", "DpadLeft".
std::string pad_label(int button);
bool pad_from_label(const std::string& label, int& button);

// "Left, Keypad4" — the keys of one action for the settings file and help.
std::string key_list(const std::vector<int>& codes, bool pad);
// Reads such a list; "none" or an empty one binds nothing. False when a
// name is not a key's (or a button's): `bad` holds those, `out` the good ones.
bool parse_key_list(const std::string& text, bool pad, std::vector<int>& out, std::vector<std::string>& bad);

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
