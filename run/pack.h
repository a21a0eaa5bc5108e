// Level packs: a folder or a .zip holding one or more levels and a small
// text manifest (pack.txt) naming the pack, its author and licence and its
// levels in order. Each level is the game's own files in a folder of the
// pack; pictures and tune it lacks are taken from the pack's top folder, so
// all levels may share them. A folder, or a zip, holding just the game's
// files is a pack of one level, read exactly as a data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/game_data.h"

inline constexpr const char* kManifestName = "pack.txt";

// Bounds on what a pack may make the program hold.
constexpr std::size_t kManifestMaxBytes = 64u << 10;
constexpr std::size_t kManifestMaxLine = 1024;
constexpr int kPackLevelsMax = 999;
constexpr std::size_t kPackMaxBytes = 16u << 20;  // a zip, and all it expands to
constexpr std::size_t kPackMaxEntries = 4096;

struct PackLevel {
    std::string folder;  // in the pack, "." for its top
    std::string title;
};

struct Manifest {
    std::string name, author, licence;
    std::vector<PackLevel> levels;
};

// Reads a manifest: "NAME: VALUE" lines (name, author, licence, and one
// "level: FOLDER TITLE" per level, in order); '#' starts a comment line.
// "" when it is good, else what is wrong ("line 3: ...").
std::string parse_manifest(const std::string& text, Manifest& out);
// The manifest's text for `m`, which parse_manifest reads back.
std::string manifest_text(const Manifest& m);

struct Pack {
    std::string path;   // as given: a folder or a .zip
    bool zip = false;
    bool hasManifest = false;
    Manifest manifest;  // without one: one level, no title
    GameData data;      // every level, data.level the one chosen
};

// Opens the pack at `path`. "" when it is good, else one line naming the
// pack, the level when one is at fault, and what is wrong.
std::string open_pack(const std::string& path, Pack& out);
// A zip held in memory (a pack dropped on the page); `name` is what
// messages call it.
std::string open_pack_bytes(const std::string& name, const std::string& zipBytes, Pack& out);
// Whether a path is a pack's zip rather than a folder: a file.
bool looks_like_zip(const std::string& path);

int level_count(const Pack& p);
// "level 2 \"Springs\"", or "" for a pack of one level without a manifest.
std::string level_label(const Pack& p, int level);
// The pack's name, else its path.
std::string pack_label(const Pack& p);

// The zip's entries as files held by name, checked against the bounds and
// for names that climb out of the pack. "" when good, else what is wrong.
std::string read_zip(const std::string& bytes, HeldFiles& out);
// `files` as the bytes of a zip, the same bytes for the same files. "" when
// made, else why not.
std::string make_zip(const HeldFiles& files, std::string& bytes);

// A name that stays inside the pack: relative, no "..", "." or empty part,
// no backslash, colon or control character.
bool plain_entry_name(const std::string& name);
