// Key scripts: "FRAME KEY" lines that replay a game's keys.
#pragma once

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

struct KeyScript {
    std::vector<ScriptKey> keys;
    std::string error;  // empty when the script is good
};

KeyScript parse_key_script(const std::string& text);
KeyScript load_key_script(const char* path);
// Loads `path` into `script`; false, with the reason on stderr, when it is bad.
bool load_key_script_or_say(const std::string& path, KeyScript& script);

// The script name of a key, or "" for one a script cannot hold.
std::string key_name(Key key);
