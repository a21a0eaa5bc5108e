// A snapshot as bytes, for a save file: each member of the run's state, one
// after the other, as this build holds them, leaving out what runs on the
// host's time. A save is loaded by playing its keys, never from these
// bytes; they only say where the play must arrive.
#pragma once

#include <cstdint>
#include <string>

#include "run/run_state.h"

// Only between frames: no file open, no closing text.
std::string snapshot_bytes(const Snapshot& s);
// Names this build's layout: every member's name, offset and type, in
// their order, and the byte order. Equal tags mean comparable bytes.
std::uint64_t snapshot_layout();
