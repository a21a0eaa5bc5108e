// A snapshot as bytes, for a save file that loads without replaying the
// game: each piece of the run's state as this build lays it out. A build
// that lays it out otherwise has another layout tag and refuses the bytes.
#pragma once

#include <cstdint>
#include <string>

#include "run/run_state.h"

// Only between frames: no file open, no closing text.
std::string snapshot_bytes(const Snapshot& s);
// False when the bytes are not a snapshot of this build's layout.
bool snapshot_from_bytes(const std::string& bytes, Snapshot& s);
// Names this build's layout: the pieces' sizes in their order.
std::uint64_t snapshot_layout();
