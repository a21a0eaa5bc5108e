// The state trace of a run: one JSON object a frame, in a fixed order.
#pragma once

#include <cstdint>
#include <string>

#include "core/state/game_state.h"

// 32-bit FNV-1a over the cells column by column, each low byte first.
std::uint32_t layer_hash(const int16 (&layer)[kMapCols][kMapRows]);
// One trace object, without the newline; `end` is the closing text or null.
std::string trace_object(long frame, const char* end);
