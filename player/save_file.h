// A quicksave: the keys played since the title, a fingerprint of the game's
// files, and a snapshot that loads without replaying. Text lines, then the
// snapshot's bytes, then a checksum of everything before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/key_script.h"

struct SaveGame {
    std::uint64_t data = 0;  // data_fingerprint of the game's files
    long frame = 0;          // frames played at the save
    std::vector<ScriptKey> keys;
    std::uint64_t layout = 0;  // snapshot_layout of the build that wrote it
    std::string snapshot;      // snapshot_bytes
};

enum class SaveProblem { None, Missing, Foreign, Damaged, OtherData, OtherBuild };

std::string save_bytes(const SaveGame& save);
// Reads a save's bytes. `data` and `layout` are this run's: a save of other
// files, or of another build, is refused as such.
SaveProblem read_save(const std::string& bytes, std::uint64_t data, std::uint64_t layout, SaveGame& out);
// The one line a refused save shows over the picture.
const char* save_problem_text(SaveProblem p);

// FNV-1a over the names, sizes and bytes of the files the game reads, in
// `folder` ("" is the current one); a missing file counts as missing.
std::uint64_t data_fingerprint(const std::string& folder);
std::uint64_t fnv1a64(const std::string& bytes, std::uint64_t h = 14695981039346656037ull);
