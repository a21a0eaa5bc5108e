// FNV-1a, the one hash of the project: 32 bits for the trace's layers
// (kept in a faster shape of their own in trace.cpp) and a picture's name,
// 64 bits for the data's fingerprint, the snapshot's layout and a save's
// checksum.
#pragma once

#include <cstdint>
#include <string_view>

constexpr std::uint32_t kFnv32Basis = 2166136261u;
constexpr std::uint32_t kFnv32Prime = 16777619u;
constexpr std::uint64_t kFnv64Basis = 14695981039346656037ull;
constexpr std::uint64_t kFnv64Prime = 1099511628211ull;

constexpr std::uint32_t fnv1a32(std::string_view bytes, std::uint32_t h = kFnv32Basis) {
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnv32Prime;
    }
    return h;
}

constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t h = kFnv64Basis) {
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnv64Prime;
    }
    return h;
}

// A number's bytes, low byte first.
constexpr std::uint64_t fnv1a64_of(std::uint64_t v, int bytes, std::uint64_t h) {
    for (int i = 0; i < bytes; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= kFnv64Prime;
    }
    return h;
}

// A step with a whole word for a byte: quicker, weaker, enough for a key
// in a set of states.
constexpr std::uint64_t fnv1a64_word(std::uint64_t v, std::uint64_t h) { return (h ^ v) * kFnv64Prime; }
