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

// Feeds a script's keys into the keyboard buffer, in file order.
struct ScriptCursor {
    const KeyScript* script = nullptr;
    std::size_t next = 0;
    int titlePolls = 0;
    // The title is drawn: its keys go in, or a space when the script has none.
    void start_title();
    // The tune is about to look at the keyboard.
    void title_poll();
    // Frame `frame` is about to run.
    void feed_through(long frame);

  private:
    void title_poll_due(int notesPlayed);
};
