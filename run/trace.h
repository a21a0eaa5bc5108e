// The state trace of a run: one JSON object a frame, in a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/game_state.h"

// 32-bit FNV-1a over the cells column by column, each low byte first.
std::uint32_t layer_hash(const int16 (&layer)[kMapCols][kMapRows]);

// The most bytes one trace object takes, its closing text aside.
constexpr std::size_t kTraceObjectMax = 4096;
// Writes one trace object, without the newline, at `out`, which has room for
// kTraceObjectMax bytes and the closing text; returns its end. `end` is the
// closing text or null. Only what changed since the last object is formatted
// again, so a frame costs a few hundred nanoseconds.
char* put_trace_object(char* out, long frame, const char* end);
// The same object as a string.
std::string trace_object(long frame, const char* end);
