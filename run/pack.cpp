/*
 * Turns a folder, a zip file or a zip's bytes into a Pack that knows, for each level of a
 * manifest, which file stands for each of the game's files. The manifest is read, or a one-level
 * one made up, and resolve_levels then looks up the files through a PackTree, which hides whether
 * they lie on disk or in memory. Functions that can fail return a message, "" meaning good, and
 * the caller's Pack or Manifest is assigned only on success.
 */
#include "run/pack.h"

#include <cerrno>
#include <functional>
#include <set>
#include <string_view>

#include "os/os.h"
#include "platform/game_file_names.h"
#include "platform/text.h"
#include "run/run_files.h"

namespace {

// Valid UTF-8 with no control character but tabs and line ends.
bool is_text(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
            ++i;
            continue;
        }
        // The first byte tells the length of the character. 0x80 to 0xC1 and 0xF5 upwards give 0:
        // they are continuation bytes, or could only start overlong or too large codes.
        const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        // The second byte narrows what the first allows: ED A0 80, for one, would be U+D800, the
        // first surrogate.
        const unsigned char d = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
            return false;  // overlong, a surrogate, past U+10FFFF
        if (c == 0xC2 && d < 0xA0) return false;  // a C1 control
        i += n;
    }
    return true;
}

// These two are never borrowed from the pack's top: a level folder without them is an error, not a
// copy of another level.
bool is_level_file(const std::string& name) { return name == kLevelTileFile || name == kLevelObjectFile; }

// Names in the pack carry no "./", so a file at the top goes by its bare name.
std::string in_folder(const std::string& folder, const std::string& name) {
    return folder == "." ? name : folder + "/" + name;
}

// What the pack holds, however it holds it: a name's kind, and whether it is a link.
struct PackTree {
    // Both take names counted from the pack's top, with '/' between the parts.
    std::function<os::Kind(const std::string&)> kind;
    std::function<bool(const std::string&)> link;
};

// Each level's files: its own, else the pack top's for pictures and tune.
std::string resolve_levels(const Pack& p, const PackTree& tree, std::vector<DataLevel>& out) {
    // Both callers pass p.data.levels as OUT, so nothing in here may read the levels from p.data;
    // labels come from the manifest.
    out.clear();
    for (std::size_t i = 0; i < p.manifest.levels.size(); ++i) {
        const PackLevel& level = p.manifest.levels[i];
        const std::string which = level_label(p, static_cast<int>(i) + 1) + ": ";
        if (level.folder != ".") {
            const os::Kind k = tree.kind(level.folder);
            // Links are asked about before the kind is judged, so a link leading nowhere is called
            // a link and not a folder that is absent.
            if (tree.link(level.folder)) return which + "its folder " + level.folder + " is a link";
            if (k == os::Kind::Missing) return which + "the manifest names a folder " + level.folder + " that is not in the pack";
            if (k != os::Kind::Folder) return which + level.folder + " is " + os::kind_name(k) + ", not a folder";
        }
        DataLevel d;
        d.title = level.title;
        for (const char* game : kGameFiles) {
            std::string name = in_folder(level.folder, game);
            // The top's file is used only when the level has none of its own. When neither has it,
            // the name stays the level's, and the check below reports it.
            if (tree.kind(name) == os::Kind::Missing && !is_level_file(game) && tree.kind(game) != os::Kind::Missing)
                name = game;  // shared
            const os::Kind k = tree.kind(name);
            if (k == os::Kind::Missing) {
                const std::string where = level.folder == "." ? "the pack's top" : is_level_file(game) ? level.folder + "/" : level.folder + "/ nor the pack's top";
                return which + "the pack has no " + game + " in " + where;
            }
            if (tree.link(name)) return which + name + " is a link";
            if (k != os::Kind::File) return which + name + " is " + os::kind_name(k) + ", not a file";
            // Only names that differ from the game's own are noted. For folder "a", a tile file in
            // it is noted under "a/", while a picture shared from the top gets no entry.
            if (name != game) d.files[game] = name;
        }
        out.push_back(std::move(d));
    }
    return {};
}

std::string said(const std::string& path) { return "pack " + shown(path.empty() ? "." : path, kShownPath) + ": "; }

std::string check_manifest_bytes(const std::string& bytes, Manifest& m) {
    if (bytes.size() > kManifestMaxBytes)
        return std::string(kManifestName) + " is longer than " + std::to_string(kManifestMaxBytes >> 10) + " KiB";
    const std::string why = parse_manifest(bytes, m);
    return why.empty() ? why : std::string(kManifestName) + " " + why;
}

// The held files seen as a tree of folders.
PackTree held_tree(const HeldFiles& held) {
    PackTree t;
    // A held zip has no folder entries, so a folder is known by what lies in it: the first name
    // not below "a/" must start with "a/". The names being sorted, one lookup is enough.
    t.kind = [&held](const std::string& name) {
        if (held.count(name)) return os::Kind::File;
        const std::string below = name + "/";
        const auto it = held.lower_bound(below);
        return it != held.end() && it->first.compare(0, below.size(), below) == 0 ? os::Kind::Folder : os::Kind::Missing;
    };
    t.link = [](const std::string&) { return false; };  // refused when read
    return t;
}

// A zip of a folder often holds it whole: its one top folder is the pack's top.
void drop_top_folder(HeldFiles& held) {
    // A manifest or a tile file at the top shows that this is the pack's top already.
    if (held.empty() || held.count(kManifestName) || held.count(kLevelTileFile)) return;
    const std::string& first = held.begin()->first;
    const std::size_t slash = first.find('/');
    if (slash == std::string::npos) return;
    const std::string top = first.substr(0, slash + 1);
    // One file outside that folder is enough to leave all names alone.
    for (const auto& entry : held)
        if (entry.first.compare(0, top.size(), top) != 0) return;
    HeldFiles inner;
    // "springs/pack.txt" becomes "pack.txt". Just one folder is taken off, however deep the names
    // go.
    for (auto& entry : held) inner.emplace(entry.first.substr(top.size()), std::move(entry.second));
    held = std::move(inner);
}

std::string open_held(Pack& p, HeldFiles held) {
    // This comes before any lookup, as it changes the names the manifest and the level files are
    // found by.
    drop_top_folder(held);
    p.zip = true;
    p.hasManifest = held.count(kManifestName) != 0;
    if (p.hasManifest) {
        const std::string why = check_manifest_bytes(held.at(kManifestName), p.manifest);
        if (!why.empty()) return said(p.path) + why;
    } else {
        p.manifest.levels = {PackLevel{".", ""}};
    }
    p.data = data_in_memory(std::move(held));
    // The tree refers to the files it is given, so it is made from p.data.held, where they now
    // live, and not from the moved-from HELD. The levels are filled in last, since assigning
    // p.data would replace them.
    const std::string why = resolve_levels(p, held_tree(p.data.held), p.data.levels);
    return why.empty() ? why : said(p.path) + why;
}

}  // namespace

bool plain_entry_name(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    std::size_t start = 0;
    // One part between slashes per turn. "/a", "a//b" and "a/" all fail by their empty part.
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part = std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        // On Windows a backslash separates folders and a colon can follow a drive letter, so
        // either could lead elsewhere than the name seems to say.
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

std::string parse_manifest(const std::string& text, Manifest& out) {
    Manifest m;
    const std::string_view body = without_bom(text);
    if (!is_text(body)) return "is not text (UTF-8 without control characters)";
    std::set<std::string> folders;
    long lineNo = 0;
    for (std::size_t at = 0; at < body.size();) {
        ++lineNo;
        std::size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        const std::string line = trimmed(body.substr(at, end - at));
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // The length is that of the raw line, before trimming, and comment lines are held to it
        // too.
        if (end - at > kManifestMaxLine) return where + "longer than " + std::to_string(kManifestMaxLine) + " characters";
        // Moved on here, before the checks, so that each "continue" below goes to the next line.
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) return where + "expected NAME: VALUE, found \"" + shown(line) + "\"";
        const std::string name = trimmed(std::string_view(line).substr(0, colon));
        const std::string value = trimmed(std::string_view(line).substr(colon + 1));
        if (value.empty()) return where + name + " has no value";
        // Both spellings of licence fill one field, so giving both counts as giving it twice.
        std::string* field = name == "name" ? &m.name : name == "author" ? &m.author
                           : name == "licence" || name == "license" ? &m.licence : nullptr;
        if (field) {
            // Empty values were refused above, so a field that is not empty has been set before.
            if (!field->empty()) return where + name + " is given twice";
            *field = value;
            continue;
        }
        if (name != "level") return where + "unknown field \"" + shown(name) + "\" (name, author, licence, level)";
        // The first blank ends the folder, and the rest is the title: "a/ First steps" gives
        // folder "a" and title "First steps". A folder name therefore cannot hold blanks.
        const std::size_t blank = value.find_first_of(" \t");
        std::string folder = value.substr(0, blank);
        const std::string title = blank == std::string::npos ? "" : trimmed(std::string_view(value).substr(blank));
        // A lone "/" is left as it is, for plain_entry_name to refuse.
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder != "." && !plain_entry_name(folder))
            return where + "the level folder \"" + shown(folder) + "\" is not a plain name inside the pack";
        if (title.empty()) return where + "level " + folder + " has no title (level: FOLDER TITLE)";
        // The closing slash is gone by now, so "a" and "a/" count as the same folder.
        if (!folders.insert(folder).second) return where + "level " + folder + " is named twice";
        if (static_cast<int>(m.levels.size()) == kPackLevelsMax)
            return where + "more than " + std::to_string(kPackLevelsMax) + " levels";
        m.levels.push_back({folder, title});
    }
    if (m.name.empty()) return "gives no name (name: ...)";
    if (m.author.empty()) return "gives no author (author: ...)";
    if (m.licence.empty()) return "gives no licence (licence: ...)";
    if (m.levels.empty()) return "names no level (level: FOLDER TITLE)";
    out = std::move(m);
    return {};
}

std::string manifest_text(const Manifest& m) {
    std::string text = "# A level pack of zeltrona drubis\nname: " + m.name + "\nauthor: " + m.author +
                       "\nlicence: " + m.licence + "\n";
    for (const PackLevel& l : m.levels) text += "level: " + l.folder + " " + l.title + "\n";
    return text;
}

bool looks_like_zip(const std::string& path) { return os::kind_of(path) == os::Kind::File; }

std::string open_pack(const std::string& path, Pack& out) {
    Pack p;
    p.path = path;
    int error = 0;
    const os::Kind kind = os::kind_of(path.empty() ? "." : path, &error);  // "" is the current folder
    if (kind == os::Kind::File) {
        std::string bytes;
        const os::Read r = os::read_file(path, kPackMaxBytes, bytes);
        if (r.error) return said(path) + "cannot read it: " + read_refusal(r, kPackMaxBytes);
        HeldFiles held;
        if (const std::string why = read_zip(bytes, held); !why.empty()) return said(path) + why;
        const std::string why = open_held(p, std::move(held));
        if (why.empty()) out = std::move(p);
        return why;
    }
    if (kind != os::Kind::Folder)
        return said(path) + (kind == os::Kind::Missing ? os::error_text(error ? error : ENOENT)
                                                        : std::string(os::kind_name(kind)) + ", not a folder or a zip");
    const std::string manifest = os::join_path(path, kManifestName);
    p.data = data_in_folder(path);
    // A pack.txt that is a link to nothing also counts as Missing. It must not pass for a pack
    // without a manifest, so it goes on to be read below.
    if (os::kind_of(manifest) == os::Kind::Missing && !os::is_link(manifest)) {
        // Returning here skips resolve_levels, so a game file this folder lacks is not reported by
        // open_pack.
        p.manifest.levels = {PackLevel{".", ""}};  // a data folder as it always was
        out = std::move(p);
        return {};
    }
    p.hasManifest = true;
    std::string bytes;
    const os::Read r = os::read_file(manifest, kManifestMaxBytes, bytes);
    if (r.error) return said(path) + kManifestName + ": " + read_refusal(r, kManifestMaxBytes);
    if (const std::string why = check_manifest_bytes(bytes, p.manifest); !why.empty()) return said(path) + why;
    PackTree tree;
    tree.kind = [&path](const std::string& name) { return os::kind_of(os::join_path(path, name)); };
    // A link may lead anywhere, out of the pack too: refused at every step of the way.
    tree.link = [&path](const std::string& name) {
        // For "a/b/tune" this asks about "a" and "a/b", and the last line about the whole name.
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            if (os::is_link(os::join_path(path, name.substr(0, slash)))) return true;
        return os::is_link(os::join_path(path, name));
    };
    if (const std::string why = resolve_levels(p, tree, p.data.levels); !why.empty()) return said(path) + why;
    out = std::move(p);
    return {};
}

std::string open_pack_bytes(const std::string& name, const std::string& zipBytes, Pack& out) {
    Pack p;
    p.path = name;
    // Measured before unpacking; read_zip bounds the unpacked size separately.
    if (zipBytes.size() > kPackMaxBytes) return said(name) + "longer than 16 MiB";
    HeldFiles held;
    if (const std::string why = read_zip(zipBytes, held); !why.empty()) return said(name) + why;
    const std::string why = open_held(p, std::move(held));
    if (why.empty()) out = std::move(p);
    return why;
}

int level_count(const Pack& p) { return static_cast<int>(p.data.levels.size()); }

std::string level_label(const Pack& p, int level) {
    const std::string n = "level " + std::to_string(level);
    // Levels count from 1. A number outside the manifest still gets a label, just without a title.
    if (level < 1 || level > static_cast<int>(p.manifest.levels.size())) return n;
    const std::string& title = p.manifest.levels[static_cast<std::size_t>(level - 1)].title;
    return title.empty() ? n : n + " \"" + shown(title) + "\"";
}

std::string pack_label(const Pack& p) { return p.hasManifest ? p.manifest.name : p.path; }
