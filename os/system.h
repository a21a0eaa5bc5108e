// What each system's side of the room gives the parts all systems share.
#pragma once

#include <cstdint>
#include <cstdio>

namespace os::system {

// The whole size of an open file; 0 when the system cannot say.
std::uint64_t size_of(std::FILE* file);

}  // namespace os::system
