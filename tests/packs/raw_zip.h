// Zips written byte by byte for tests: stored entries with any name and any
// file attributes, so a test can make what no tool would (names climbing
// out, links, lies about sizes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RawEntry {
    std::string name;
    std::string bytes;
    std::uint32_t mode = 0100644;    // Unix type and permissions; 0120777 is a link
    std::int64_t claimedSize = -1;   // the size the headers give, when not the real one
};

inline std::uint32_t crc32_of(const std::string& s) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline std::string raw_zip(const std::vector<RawEntry>& entries) {
    auto u16 = [](std::string& o, std::uint32_t v) { o += static_cast<char>(v & 0xFF); o += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](std::string& o, std::uint32_t v) { u16(o, v & 0xFFFF); u16(o, v >> 16); };
    std::string out, central;
    for (const RawEntry& e : entries) {
        const std::uint32_t at = static_cast<std::uint32_t>(out.size());
        const std::uint32_t size = e.claimedSize >= 0 ? static_cast<std::uint32_t>(e.claimedSize) : static_cast<std::uint32_t>(e.bytes.size());
        const std::uint32_t crc = crc32_of(e.bytes);
        auto common = [&](std::string& o) {
            u16(o, 20); u16(o, 0); u16(o, 0);  // version, flags, stored
            u16(o, 0); u16(o, 0x21);           // time, date (1980-01-01)
            u32(o, crc); u32(o, size); u32(o, size);
            u16(o, static_cast<std::uint32_t>(e.name.size())); u16(o, 0);
        };
        u32(out, 0x04034b50);
        common(out);
        out += e.name + e.bytes;
        u32(central, 0x02014b50);
        u16(central, 0x0314);  // made by: Unix
        common(central);
        u16(central, 0); u16(central, 0); u16(central, 0);  // comment, disk, internal attributes
        u32(central, e.mode << 16);
        u32(central, at);
        central += e.name;
    }
    const std::uint32_t centralAt = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0); u16(out, 0);
    u16(out, static_cast<std::uint32_t>(entries.size())); u16(out, static_cast<std::uint32_t>(entries.size()));
    u32(out, static_cast<std::uint32_t>(central.size())); u32(out, centralAt);
    u16(out, 0);
    return out;
}
