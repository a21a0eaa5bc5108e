// Key scripts: "FRAME KEY" lines that replay a game's keys.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

struct ScriptKey {
    long frame = 0;
    Key key;
};

struct KeyScript {
    std::vector<ScriptKey> keys;
    std::string error;  // empty when the script is good
};

KeyScript parse_key_script(const std::string& text);
KeyScript load_key_script(const char* path);

// The script name of a key, or "" for one a script cannot hold.
std::string key_name(Key key);

// Feeds the keys of one frame into the keyboard buffer, in file order.
struct ScriptCursor {
    const KeyScript* script = nullptr;
    std::size_t next = 0;
    void feed_through(long frame);
};
