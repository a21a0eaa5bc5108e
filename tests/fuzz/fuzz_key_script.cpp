// The key script parser over arbitrary text; what it accepts must survive
// being written out and read back.
#include <string>

#include "run/key_script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const KeyScript script = parse_key_script(as_text(data, size));
    // A refused script must hand back no keys at all, so nothing can act on the part before the
    // bad line.
    if (!script.error.empty()) {
        if (!script.keys.empty()) fuzz_finding("a rejected script kept keys");
        return 0;
    }
    std::string text;
    long last = 0;
    for (const ScriptKey& k : script.keys) {
        if (k.frame < last) fuzz_finding("frames go backwards");
        last = k.frame;
        const std::string name = key_name(k.key);
        if (name.empty()) fuzz_finding("a key with no name");
        // The count goes before each frame 0 key, because the parser refuses a count whose next
        // key belongs to a later frame. Two title keys at 3 notes come out as two lines of 3.
        if (k.frame == 0) text += "#after-notes " + std::to_string(k.afterNotes) + "\n";
        text += std::to_string(k.frame) + " " + name + "\n";
    }
    const KeyScript again = parse_key_script(text);
    if (!again.error.empty()) fuzz_finding("a written-out script does not parse");
    if (again.keys.size() != script.keys.size()) fuzz_finding("a written-out script lost keys");
    for (std::size_t i = 0; i < script.keys.size(); ++i) {
        const ScriptKey &a = script.keys[i], &b = again.keys[i];
        // Both code and scan count: arrow keys have code 0 and differ only in their scan.
        if (a.frame != b.frame || a.key.code != b.key.code || a.key.scan != b.key.scan || a.afterNotes != b.afterNotes)
            fuzz_finding("a written-out script reads back differently");
    }
    return 0;
}
