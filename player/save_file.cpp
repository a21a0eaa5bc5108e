/*
 * Turns a game into save bytes, reads such bytes back with checks, and replays them into the
 * running game. save_bytes and read_save are two sides of one layout, with the lines data, frame,
 * keys, snapshot and check in that order, so a change to one needs the same change to the other.
 * read_save leaves the run alone and fills its output only when every check holds. play_save then
 * changes the run and the timeline, and puts both back when the keys do not lead where the save
 * says.
 */
#include "player/save_file.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/text.h"
#include "run/run_state.h"
#include "run/snapshot_io.h"
#include "run/timeline.h"

namespace {

constexpr std::string_view kMagic = "zeltrona save 1\n";
constexpr std::string_view kMagicName = "zeltrona save ";
static_assert(kSaveFramesMax == 4 * 60 * 60 * 70 && kSaveKeysMax == 1008000 && kSaveMaxBytes == 16u << 20,
              "the texts below name the bounds");
// Every key's line is at most 14 bytes ("1008000 right\n") and a title key may
// have an "#after-notes" line before it: the bytes of the most keys fit.
static_assert(kSaveKeysMax * 14 + 10001 * 20 + (1u << 20) < kSaveMaxBytes);

std::string hex(std::uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

// One "NAME VALUE\n" line at `at`; false when it is not that.
bool field(std::string_view bytes, std::size_t& at, std::string_view name, std::string_view& value) {
    // The name is matched first, so the second substr starts inside the text; `at` itself must not
    // be past the end. It moves beyond the newline only on success, so a failed call leaves it
    // where it was.
    if (bytes.substr(at, name.size()) != name || bytes.substr(at + name.size(), 1) != " ") return false;
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos || end - at > 80) return false;
    value = bytes.substr(at + name.size() + 1, end - at - name.size() - 1);
    at = end + 1;
    return true;
}

bool hex_number(std::string_view text, std::uint64_t& out) { return parse_digits(text, UINT64_MAX, out, 16); }

// The first line: Foreign when it is no save's, OtherBuild for another
// format's, Damaged when it is cut or garbled.
SaveProblem first_line(const std::string& bytes) {
    const std::string_view b = bytes;
    // A file shorter than the name counts as cut when it is the name's beginning, as "zeltrona sa"
    // or an empty file is; other short files are Foreign.
    if (b.size() < kMagicName.size()) return kMagicName.substr(0, b.size()) == b ? SaveProblem::Damaged : SaveProblem::Foreign;
    if (b.substr(0, kMagicName.size()) != kMagicName) return SaveProblem::Foreign;
    if (b.substr(0, kMagic.size()) == kMagic) return SaveProblem::None;
    const std::size_t end = b.find('\n');
    // The line "zeltrona save 2" gives "2" and so OtherBuild, while "2x" is Damaged.
    const std::string_view version = b.substr(kMagicName.size(), end == std::string_view::npos ? 0 : end - kMagicName.size());
    return all_digits(version) && version.size() <= 9 ? SaveProblem::OtherBuild : SaveProblem::Damaged;
}

}  // namespace

std::string save_bytes(const SaveGame& s) {
    // Made before the rest because the byte count stands ahead of the keys.
    const std::string keys = key_script_text(s.keys);
    std::string out(kMagic);
    out += "data " + hex(s.data) + "\n";
    out += "frame " + std::to_string(s.frame) + "\n";
    out += "keys " + std::to_string(keys.size()) + "\n" + keys;
    out += "snapshot " + hex(s.layout) + " " + std::to_string(s.snapshot.size()) + "\n" + s.snapshot;
    // The hash is taken before this line is added, so it covers just what read_save cuts out as
    // the body.
    out += "check " + hex(fnv1a64(out)) + "\n";
    return out;
}

SaveProblem save_claims(const SaveGame& s) {
    if (s.frame > kSaveFramesMax) return SaveProblem::TooLong;
    if (s.keys.size() > kSaveKeysMax) return SaveProblem::TooManyKeys;
    return SaveProblem::None;
}

SaveProblem read_save(const std::string& bytes, std::uint64_t data, SaveGame& out) {
    if (bytes.size() > kSaveMaxBytes) return SaveProblem::TooBig;
    if (const SaveProblem p = first_line(bytes); p != SaveProblem::None) return p;
    // The checksum first: nothing of a damaged file is believed.
    const std::size_t checkAt = bytes.rfind("check ");
    // The search ran from the end, since the snapshot's raw bytes may hold the same word.
    if (checkAt == std::string::npos || checkAt < kMagic.size()) return SaveProblem::Damaged;
    const std::string_view body = std::string_view(bytes).substr(0, checkAt);
    std::string_view value;
    std::uint64_t n = 0;
    std::size_t at = checkAt;
    if (!field(bytes, at, "check", value) || at != bytes.size() || !hex_number(value, n) || n != fnv1a64(body))
        return SaveProblem::Damaged;
    at = kMagic.size();
    SaveGame s;
    std::uint64_t length = 0, frame = 0;
    if (!field(body, at, "data", value) || !hex_number(value, s.data)) return SaveProblem::Damaged;
    if (!field(body, at, "frame", value)) return SaveProblem::Damaged;
    // A number over the bound and a text that is no number both fail to parse, and the digits tell
    // them apart: 1008001 is TooLong, 12a is Damaged.
    if (!parse_digits(value, kSaveFramesMax, frame)) return all_digits(value) ? SaveProblem::TooLong : SaveProblem::Damaged;
    s.frame = static_cast<long>(frame);
    // field has moved `at` to the first key byte before the limit is worked out, so a length that
    // runs past the body is refused and the substr below gets all it asks for.
    if (!field(body, at, "keys", value) || !parse_digits(value, body.size() - at, length)) return SaveProblem::Damaged;
    KeyScript script = parse_key_script(std::string(body.substr(at, length)));
    if (!script.error.empty()) return SaveProblem::Damaged;
    s.keys = std::move(script.keys);
    if (s.keys.size() > kSaveKeysMax) return SaveProblem::TooManyKeys;
    // The title waits for a key: a save always holds the one that left it.
    if (s.keys.empty() || s.keys.front().frame != 0) return SaveProblem::Damaged;
    at += length;
    if (!field(body, at, "snapshot", value)) return SaveProblem::Damaged;
    const std::size_t blank = value.find(' ');
    // The snapshot must fill the body to its end, with no byte short or left over.
    if (blank == std::string_view::npos || !hex_number(value.substr(0, blank), s.layout) ||
        !parse_digits(value.substr(blank + 1), kSaveMaxBytes, length) || length != body.size() - at)
        return SaveProblem::Damaged;
    s.snapshot = body.substr(at);
    // Compared after all the parsing, so a save that is both damaged and of other files is
    // reported as damaged.
    if (s.data != data) return SaveProblem::OtherData;
    out = std::move(s);
    return SaveProblem::None;
}

SaveProblem play_save(SaveGame s) {
    if (const SaveProblem p = save_claims(s); p != SaveProblem::None) return p;
    auto live = std::make_unique<Snapshot>();
    save_snapshot(*live);
    std::vector<ScriptKey> liveKeys = timeline_keys();
    // May run only once, as it moves liveKeys away; each path that calls it leaves play_save right
    // after.
    auto back = [&] {
        restore_snapshot(*live);
        set_timeline_keys(std::move(liveKeys));
        return SaveProblem::Damaged;
    };
    // Counted now because the next call moves the keys out of `s`.
    const std::size_t count = s.keys.size();
    try {
        play_from_start(std::move(s.keys), s.frame);
    } catch (const ProgramExit& exit) {
        back();
        if (exit.status != 0) throw;  // a stop signal still stops
        return SaveProblem::Damaged;  // the keys end the game before the save's frame
    } catch (const FatalError&) {
        return back();
    }
    if (sessionState.frame != s.frame || timeline.keys != count) return back();
    // Under another layout the bytes cannot be compared, and the frame and key count alone decide.
    if (s.layout == snapshot_layout()) {
        auto arrived = std::make_unique<Snapshot>();
        save_snapshot(*arrived);
        if (snapshot_bytes(*arrived) != s.snapshot) return back();
    }
    return SaveProblem::None;
}

const char* save_problem_text(SaveProblem p) {
    switch (p) {
        case SaveProblem::None: return "";
        case SaveProblem::Missing: return "no saved game yet";
        case SaveProblem::Foreign: return "the save file is not a saved game";
        case SaveProblem::Damaged: return "the saved game is damaged";
        case SaveProblem::OtherData: return "the saved game is of other game files";
        case SaveProblem::OtherBuild: return "the saved game is of another build";
        case SaveProblem::TooLong: return "the saved game is over 4 hours of play";
        case SaveProblem::TooManyKeys: return "the saved game has over 1008000 keys";
        case SaveProblem::TooBig: return "the save file is over 16 MiB";
    }
    return "";
}

const char* save_bound_text(SaveProblem p) {
    switch (p) {
        case SaveProblem::TooLong: return "over 4 hours of play";
        case SaveProblem::TooManyKeys: return "over 1008000 keys";
        case SaveProblem::TooBig: return "over 16 MiB";
        default: return "";
    }
}

std::uint64_t data_fingerprint(const GameData& data) {
    std::uint64_t h = fnv1a64("zeltrona data");
    for (const std::string name : kGameFiles) {
        std::string contents;
        const bool there = read_game_file(data, name, contents);
        std::string head = name;
        head.append(there ? " " : " missing");
        if (there) head.append(std::to_string(contents.size()));
        head += '\n';
        // The size or the word "missing" goes in ahead of the contents, so an empty file differs
        // from a missing one, and bytes moved from one file to the next change what is hashed.
        // Each hash starts from the one before, so the order of kGameFiles counts too: reordering
        // it would make existing saves OtherData.
        h = fnv1a64(head, h);
        h = fnv1a64(contents, h);
    }
    return h;
}

std::uint64_t data_fingerprint(const std::string& folder) { return data_fingerprint(data_in_folder(folder)); }
