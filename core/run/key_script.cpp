/*
 * Turns the text of a key script into a list of frames and keys, and a key back into its script
 * name. Loading reads the whole file, hands it to the parser and passes on either the keys or an
 * error text; an empty error means success. One table of names serves both directions.
 */
#include "core/run/key_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct Named {
    const char* name;
    Key key;
};

const Named kNamedKeys[] = {
    {"right", {0, kScanRight}}, {"left", {0, kScanLeft}}, {"up", {0, kScanUp}}, {"down", {0, kScanDown}},
    {"esc", {27, 0}},           {"space", {' ', 0}},      {"enter", {13, 0}},
};

}  // namespace

KeyScript parse_key_script(const std::string& text) {
    KeyScript script;
    std::istringstream in(text);
    std::string line;
    long lineNo = 0, lastFrame = 0;
    // -1 means that no "#after-notes" line is waiting for its key.
    int afterNotes = -1, lastAfterNotes = 0;
    // Drops the keys read so far, so a bad script never yields half a list.
    auto fail = [&](const std::string& why) {
        script.keys.clear();
        script.error = "line " + std::to_string(lineNo) + ": " + why;
        return script;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Tested ahead of the comment skip below, which would swallow this line because it starts
        // with '#' too.
        if (line.rfind("#after-notes", 0) == 0) {
            char* end = nullptr;
            const long n = std::strtol(line.c_str() + 12, &end, 10);
            // The tag is 12 characters long, so a line of just that length has no number, and
            // anything left at `end` is text after the number.
            if (line.size() == 12 || line[12] != ' ' || *end || n < 0 || n > 1000000)
                return fail("expected \"#after-notes N\"");
            afterNotes = static_cast<int>(n);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::size_t p = 0;
        long frame = 0;
        while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) {
            // Tested before the next digit goes in, so the value peaks at 1000000009 and fits a
            // 32-bit long.
            if (frame > 100000000) return fail("frame number too large");
            frame = frame * 10 + (line[p++] - '0');
        }
        if (p == 0) return fail("expected a frame number, found \"" + line + "\"");
        if (p == line.size() || (line[p] != ' ' && line[p] != '\t')) return fail("expected a blank after the frame number");
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        const std::string name = line.substr(p);
        // Equal frames pass, so several keys can share one frame.
        if (frame < lastFrame) return fail("frame " + std::to_string(frame) + " comes before frame " + std::to_string(lastFrame));
        Key key{};
        bool found = false;
        for (const Named& n : kNamedKeys)
            if (name == n.name) key = n.key, found = true;
        // Space and enter are not accepted as bare characters, only by their names in the table.
        if (!found && name.size() == 1 && name[0] > ' ' && name[0] < 127) key = Key{name[0], 0}, found = true;
        if (!found) return fail("unknown key \"" + name + "\"");
        ScriptKey entry{frame, key, 0};
        if (afterNotes >= 0) {
            if (frame != 0) return fail("#after-notes goes only before a frame 0 key");
            if (afterNotes < lastAfterNotes) return fail("#after-notes comes before the one above it");
            entry.afterNotes = lastAfterNotes = afterNotes;
            afterNotes = -1;
        } else if (frame == 0) {
            // A frame 0 key without its own line takes the last count: after "#after-notes 5", the
            // keys "0 a" and "0 b" both get 5.
            entry.afterNotes = lastAfterNotes;
        }
        script.keys.push_back(entry);
        lastFrame = frame;
    }
    return script;
}

KeyScript load_key_script(const char* path) {
    // Binary mode leaves line endings as they are; the parser strips a '\r' itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        KeyScript script;
        script.error = "cannot read the key script";
        return script;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_key_script(text.str());
}

bool load_key_script_or_say(const std::string& path, KeyScript& script) {
    script = load_key_script(path.c_str());
    if (script.error.empty()) return true;
    std::fprintf(stderr, "zeltrona: key script %s: %s\n", path.c_str(), script.error.c_str());
    return false;
}

std::string key_name(Key key) {
    for (const Named& n : kNamedKeys)
        if (n.key.code == key.code && n.key.scan == key.scan) return n.name;
    if (key.code > ' ' && key.code < 127) return std::string(1, key.code);
    return {};
}
