/*
 * Reads key scripts into lists of keys with their frames, and writes the names and header lines
 * that recordings share with them. Text goes from read_key_script_text through parse_key_script,
 * line by line; the first bad line ends the parse with an error and no keys. Comment lines can
 * still carry meaning: the notes a title key waits for, the data played and the starting column.
 * The line writers and their parsers use the same prefixes, so a change to one form must suit
 * both.
 */
#include "run/key_script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/text.h"
#include "run/run_files.h"
#include "state/game_state.h"

namespace {

struct Named {
    const char* name;
    Key key;
};

// Arrow keys have code 0 and are told apart by their scan code; the others have a character code
// and scan 0.
const Named kNamedKeys[] = {
    {"right", {0, kScanRight}}, {"left", {0, kScanLeft}}, {"up", {0, kScanUp}}, {"down", {0, kScanDown}},
    {"esc", {27, 0}},           {"space", {' ', 0}},      {"enter", {13, 0}},
};

constexpr std::string_view kAfterNotes = "#after-notes";

// "#after-notes" and a blank, then a number: the line times the title key
// after it. Followed by anything else it is a comment like any other.
bool after_notes_line(const std::string& line) {
    if (line.compare(0, kAfterNotes.size(), kAfterNotes) != 0) return false;
    const std::string_view rest = std::string_view(line).substr(kAfterNotes.size());
    const std::string number = trimmed(rest);
    // The blank is tested on the untrimmed rest, so "#after-notes5" stays a plain comment.
    return !rest.empty() && (rest[0] == ' ' || rest[0] == '\t') && digits_at(number) > 0;
}

constexpr std::string_view kDataLinePrefix = "# data: ";
constexpr std::string_view kDataLevelMark = ", level ";
constexpr int kDataLevelMax = 9999;

// A data line as data_name_line writes it; any other text is a comment.
bool parse_data_name(std::string_view line, DataName& out) {
    if (line.substr(0, kDataLinePrefix.size()) != kDataLinePrefix) return false;
    line.remove_prefix(kDataLinePrefix.size());
    DataName data;
    const std::size_t mark = line.find(kDataLevelMark);
    // The mark must stand at 16 because data_name_line pads the fingerprint to sixteen hex digits.
    // `out` is written only once both numbers have passed, so a bad line leaves an earlier good
    // one in place.
    if (mark != 16 || !parse_digits(line.substr(0, 16), UINT64_MAX, data.fingerprint, 16) ||
        !parse_digits_in(line.substr(mark + kDataLevelMark.size()), 1, kDataLevelMax, data.level))
        return false;
    out = data;
    return true;
}

constexpr std::string_view kFromLinePrefix = "# from: column ";

// A from line as from_column_line writes it, for a column of the map; any
// other text is a comment.
void parse_from_column(std::string_view line, int& out) {
    if (line.substr(0, kFromLinePrefix.size()) != kFromLinePrefix) return;
    int column = 0;
    if (parse_digits_in(line.substr(kFromLinePrefix.size()), 0, kMapCols - 1, column)) out = column;
}

}  // namespace

std::string from_column_line(int column) { return std::string(kFromLinePrefix) + std::to_string(column) + "\n"; }

std::string data_name_line(const DataName& data) {
    // Sixteen digits and the closing zero byte.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(data.fingerprint));
    return std::string(kDataLinePrefix) + hex + std::string(kDataLevelMark) + std::to_string(data.level) + "\n";
}

KeyScript parse_key_script(const std::string& text) {
    KeyScript script;
    long lineNo = 0, lastFrame = 0;
    int afterNotes = -1, lastAfterNotes = 0;
    // Drops the keys read so far, so a caller never gets the first part of a bad script.
    auto fail = [&](const std::string& why) {
        script.keys.clear();
        script.error = "line " + std::to_string(lineNo) + ": " + why;
        return script;
    };
    const std::string_view body = without_bom(text);
    for (std::size_t at = 0; at < body.size();) {
        ++lineNo;
        std::size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        // Measured before the trailing blanks and carriage return are cut, so they count towards
        // the limit.
        if (end - at > kKeyScriptMaxLine)
            return fail("longer than " + std::to_string(kKeyScriptMaxLine) + " characters");
        std::string line(body.substr(at, end - at));
        // Steps past the newline. At the end of the text this goes beyond the size, which ends the
        // loop, so a final newline adds no empty line.
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Must come before the general comment test, which would skip this line as it also starts
        // with '#'.
        if (after_notes_line(line)) {
            std::uint64_t notes = 0;
            if (!parse_digits(trimmed(std::string_view(line).substr(kAfterNotes.size())), kAfterNotesMax, notes))
                return fail("expected \"#after-notes N\", N from 0 to " + std::to_string(kAfterNotesMax));
            afterNotes = static_cast<int>(notes);
            continue;
        }
        // Each comment is tried as both header lines, wherever it stands in the script; of several
        // good ones the last wins.
        if (!line.empty() && line[0] == '#') {
            parse_data_name(line, script.data);
            parse_from_column(line, script.fromColumn);
        }
        if (line.empty() || line[0] == '#') continue;
        const std::size_t p = digits_at(line);
        long frame = 0;
        if (p == 0) return fail("expected a frame number, found \"" + shown(line) + "\"");
        if (!parse_digits_in(std::string_view(line).substr(0, p), 0L, kKeyFrameMax, frame)) return fail("frame number too large");
        if (p == line.size() || (line[p] != ' ' && line[p] != '\t')) return fail("expected a blank after the frame number");
        std::size_t q = p;
        while (q < line.size() && (line[q] == ' ' || line[q] == '\t')) ++q;
        const std::string name = line.substr(q);
        // Equal frames are accepted, so several keys may share one frame; going back is refused.
        if (frame < lastFrame) return fail("frame " + std::to_string(frame) + " comes before frame " + std::to_string(lastFrame));
        Key key{};
        bool found = false;
        for (const Named& n : kNamedKeys)
            if (name == n.name) key = n.key, found = true;
        // Printable characters other than the blank stand for themselves. The space key needs its
        // name, since blanks separate the fields.
        if (!found && name.size() == 1 && name[0] > ' ' && name[0] < 127) key = Key{name[0], 0}, found = true;
        if (!found) return fail("unknown key \"" + shown(name) + "\"");
        ScriptKey entry{frame, key, 0};
        // -1 means no count is waiting. After "#after-notes 5", the lines "0 space" and "0 enter"
        // both get 5: the first takes the count, the second inherits it through lastAfterNotes. A
        // later "#after-notes 3" before another frame 0 key would then be refused.
        if (afterNotes >= 0) {
            if (frame != 0) return fail("#after-notes goes only before a frame 0 key");
            if (afterNotes < lastAfterNotes) return fail("#after-notes comes before the one above it");
            entry.afterNotes = lastAfterNotes = afterNotes;
            afterNotes = -1;
        } else if (frame == 0) {
            entry.afterNotes = lastAfterNotes;
        }
        script.keys.push_back(entry);
        lastFrame = frame;
    }
    return script;
}

std::string read_key_script_text(const char* path, std::string& text) {
    // To the bound only, and a pipe or a device is refused before it can hold the run.
    const os::Read r = os::read_file(path, kKeyScriptMaxBytes, text);
    if (r.kind == os::Kind::Folder) return "it is a folder, not a key script";
    // A missing file passes this test, so that it is reported below with the system's own error
    // text.
    if (r.kind != os::Kind::File && r.kind != os::Kind::Missing)
        return std::string("it is ") + os::kind_name(r.kind) + ", not a key script";
    // The shift turns bytes into MiB: 4u << 20 gives 4.
    if (r.error == EFBIG)
        return "longer than " + std::to_string(kKeyScriptMaxBytes >> 20) + " MiB, the most a key script may be";
    if (r.error) return "cannot read it: " + os::error_text(r.error);
    return {};
}

KeyScript load_key_script(const char* path) {
    KeyScript script;
    std::string text;
    script.error = read_key_script_text(path, text);
    return script.error.empty() ? parse_key_script(text) : script;
}

bool load_key_script_or_say(const std::string& path, KeyScript& script) {
    script = load_key_script(path.c_str());
    if (script.error.empty()) return true;
    std::fprintf(stderr, "zeltrona: key script %s: %s\n", shown(path, kShownPath).c_str(), script.error.c_str());
    return false;
}

// The reverse of the lookup in parse_key_script. Names come first, and a key with neither a name
// nor a printable code gives "".
std::string key_name(Key key) {
    for (const Named& n : kNamedKeys)
        if (n.key.code == key.code && n.key.scan == key.scan) return n.name;
    if (key.code > ' ' && key.code < 127) return std::string(1, key.code);
    return {};
}
