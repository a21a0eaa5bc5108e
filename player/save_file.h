// A quicksave: the keys played since the title, a fingerprint of the game's
// files, and a snapshot of where those keys lead. Text lines, then the
// snapshot's bytes, then a checksum of everything before it.
//
// Loading plays the keys from the title on the virtual host, so a save can
// only hold a game the rules can reach; the snapshot is never read into the
// game, only compared with where the keys arrived (in a build that lays the
// state out the same way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fnv.h"
#include "run/game_data.h"
#include "run/key_script.h"

struct SaveGame {
    std::uint64_t data = 0;  // data_fingerprint of the game's files
    long frame = 0;          // frames played at the save
    std::vector<ScriptKey> keys;
    std::uint64_t layout = 0;  // snapshot_layout of the build that wrote it
    std::string snapshot;      // snapshot_bytes
};

// What a save may claim, so that loading one takes a moment at most: four
// hours of play (a quarter of a second to play again on a desktop), a key
// a frame, and the bytes those keys take.
constexpr long kSaveFramesMax = 4L * 60 * 60 * 70;
constexpr std::size_t kSaveKeysMax = kSaveFramesMax;
constexpr std::size_t kSaveMaxBytes = 16u << 20;

enum class SaveProblem { None, Missing, Foreign, Damaged, OtherData, OtherBuild, TooLong, TooManyKeys, TooBig };

std::string save_bytes(const SaveGame& save);
// Reads a save's bytes; `data` is this run's fingerprint. A save of other
// files, of another build's format, or past the bounds is refused as such;
// any other that does not read is damaged.
SaveProblem read_save(const std::string& bytes, std::uint64_t data, SaveGame& out);
// TooLong or TooManyKeys for a game past the bounds, else None.
SaveProblem save_claims(const SaveGame& save);
// Plays the save's keys from the title to its frame, between frames, and
// checks where they arrived. None: the run's state and the timeline are the
// saved game's. Otherwise (Damaged) they are as they were before. A stop
// signal meanwhile is thrown on, the state put back first.
SaveProblem play_save(SaveGame save);

// The one line a refused save shows over the picture.
const char* save_problem_text(SaveProblem p);
// Why a game past the bounds cannot be saved: "over 4 hours of play".
const char* save_bound_text(SaveProblem p);

// FNV-1a over the names, sizes and bytes of the files the game reads from
// the data, for the level played; a missing file counts as missing.
std::uint64_t data_fingerprint(const GameData& data);
// The same for a data folder ("" is the current one).
std::uint64_t data_fingerprint(const std::string& folder);
