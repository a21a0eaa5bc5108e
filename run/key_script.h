// Key scripts: "FRAME KEY" lines that replay a game's keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

struct ScriptKey {
    long frame = 0;
    Key key;
    // For a title key (frame 0): how many notes the tune plays before the key
    // arrives, from a "#after-notes N" line just before it. A live game's
    // title key lands mid-tune, and the tune's length steers every later draw.
    int afterNotes = 0;
};

// Bounds that keep a few bytes of script from making hours of work: a
// whole script, one line, and the notes a title key may wait (about 35
// minutes of the tune, 123 tones a note).
constexpr std::size_t kKeyScriptMaxBytes = 4u << 20;
constexpr std::size_t kKeyScriptMaxLine = 1024;
constexpr int kAfterNotesMax = 10000;
constexpr long kKeyFrameMax = 1000000000;  // as --frames

// The data a recording was played on: the fingerprint of its files and the
// level, from a "# data: FINGERPRINT, level N" comment line. Zero when the
// script has none (a hand-written script, a recording older than the line).
struct DataName {
    std::uint64_t fingerprint = 0;
    int level = 0;
    bool operator==(const DataName&) const = default;
};
// That line, for a recording's header.
std::string data_name_line(const DataName& data);

// The column a recording's player started at (zeltrona --from), from a
// "# from: column N" comment line; -1, the level's own start, without one.
std::string from_column_line(int column);

struct KeyScript {
    std::vector<ScriptKey> keys;
    std::string error;  // empty when the script is good
    DataName data;
    int fromColumn = -1;
};

// A byte-order mark first is skipped.
KeyScript parse_key_script(const std::string& text);
// Reads at most kKeyScriptMaxBytes; a folder, or a longer file, is refused.
KeyScript load_key_script(const char* path);
// The script's text alone, refused the same way: "" when read, else why not.
std::string read_key_script_text(const char* path, std::string& text);
// Loads `path` into `script`; false, with the reason on stderr, when it is bad.
bool load_key_script_or_say(const std::string& path, KeyScript& script);

// The script name of a key, or "" for one a script cannot hold.
std::string key_name(Key key);
