#include "player/save_file.h"

#include <cinttypes>
#include <cstdio>

#include "run/run_files.h"
#include "run/timeline.h"

namespace {

constexpr const char* kMagic = "zeltrona save 1\n";

std::string hex(std::uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

// One "NAME VALUE\n" line at `at`; false when it is not that.
bool field(const std::string& bytes, std::size_t& at, const char* name, std::string& value) {
    const std::string prefix = std::string(name) + " ";
    if (bytes.compare(at, prefix.size(), prefix) != 0) return false;
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos || end - at > 80) return false;
    value = bytes.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
    return true;
}

bool number(const std::string& text, int base, std::uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    out = v;
    return true;
}

}  // namespace

std::uint64_t fnv1a64(const std::string& bytes, std::uint64_t h) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string save_bytes(const SaveGame& s) {
    const std::string keys = key_script_text(s.keys);
    std::string out = kMagic;
    out += "data " + hex(s.data) + "\n";
    out += "frame " + std::to_string(s.frame) + "\n";
    out += "keys " + std::to_string(keys.size()) + "\n" + keys;
    out += "snapshot " + hex(s.layout) + " " + std::to_string(s.snapshot.size()) + "\n" + s.snapshot;
    out += "check " + hex(fnv1a64(out)) + "\n";
    return out;
}

SaveProblem read_save(const std::string& bytes, std::uint64_t data, std::uint64_t layout, SaveGame& out) {
    if (bytes.rfind("zeltrona save ", 0) != 0) return SaveProblem::Foreign;
    if (bytes.rfind(kMagic, 0) != 0) return SaveProblem::OtherBuild;
    // The checksum first: nothing of a damaged file is believed.
    const std::size_t checkAt = bytes.rfind("check ");
    std::string value;
    std::uint64_t n = 0;
    std::size_t at = checkAt;
    if (checkAt == std::string::npos || !field(bytes, at, "check", value) || at != bytes.size() || !number(value, 16, n) ||
        n != fnv1a64(bytes.substr(0, checkAt)))
        return SaveProblem::Damaged;
    at = std::string(kMagic).size();
    SaveGame s;
    std::uint64_t length = 0, frame = 0;
    if (!field(bytes, at, "data", value) || !number(value, 16, s.data)) return SaveProblem::Damaged;
    if (!field(bytes, at, "frame", value) || !number(value, 10, frame)) return SaveProblem::Damaged;
    s.frame = static_cast<long>(frame);
    if (!field(bytes, at, "keys", value) || !number(value, 10, length) || length > checkAt - at) return SaveProblem::Damaged;
    KeyScript script = parse_key_script(bytes.substr(at, length));
    if (!script.error.empty()) return SaveProblem::Damaged;
    s.keys = std::move(script.keys);
    at += length;
    if (!field(bytes, at, "snapshot", value)) return SaveProblem::Damaged;
    const std::size_t blank = value.find(' ');
    if (blank == std::string::npos || !number(value.substr(0, blank), 16, s.layout) ||
        !number(value.substr(blank + 1), 10, length) || length != checkAt - at)
        return SaveProblem::Damaged;
    s.snapshot = bytes.substr(at, length);
    if (s.data != data) return SaveProblem::OtherData;
    const bool sameBuild = s.layout == layout;
    out = std::move(s);  // the keys hold even when the snapshot is another build's
    return sameBuild ? SaveProblem::None : SaveProblem::OtherBuild;
}

const char* save_problem_text(SaveProblem p) {
    switch (p) {
        case SaveProblem::None: return "";
        case SaveProblem::Missing: return "no saved game yet";
        case SaveProblem::Foreign: return "the save file is not a saved game";
        case SaveProblem::Damaged: return "the saved game is damaged";
        case SaveProblem::OtherData: return "the saved game is of other game files";
        case SaveProblem::OtherBuild: return "the saved game is of another build";
    }
    return "";
}

std::uint64_t data_fingerprint(const std::string& folder) {
    std::vector<std::string> names = {"1.pln", "1.obj", "1.sng"};
    for (int i = 1; i <= 9; ++i) names.push_back(std::to_string(i) + ".GRD");
    for (int i = 1; i <= 10; ++i) names.push_back(std::to_string(i) + ".spr");
    std::uint64_t h = fnv1a64("zeltrona data");
    for (const std::string& name : names) {
        const std::string path = folder.empty() ? name : folder + "/" + name;
        std::string contents;
        const bool there = os::read_file(path, kFileMaxBytes, contents).kind == os::Kind::File;
        h = fnv1a64(name + (there ? " " + std::to_string(contents.size()) + "\n" : " missing\n"), h);
        h = fnv1a64(contents, h);
    }
    return h;
}
