/*
 * Builds a PNG as one string in memory: signature, header, optional pixel ratio, palette, image
 * data and end mark, in the order the format asks for. Each part after the signature goes through
 * chunk, which frames it with length and checksum. The rows are first gathered with a filter byte
 * each, then stored_zlib wraps them uncompressed.
 */
#include "player/png_file.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kStoredMost = 65535;  // bytes of one stored deflate block

// Built on the first call and kept: entry n is byte n after eight shifts under the bit-reversed
// CRC-32 polynomial.
const std::array<std::uint32_t, 256>& crc_table() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

std::uint32_t crc32(const std::string& bytes, std::size_t from) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) c = crc_table()[(c ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The checksum covers type and data but not the length, so its start is taken after the length is
// written. `type` must have four characters.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t from = out.size();
    out.append(type, 4);
    out += data;
    put32(out, crc32(out, from));
}

// A zlib stream of stored blocks.
std::string stored_zlib(const std::string& raw) {
    std::string z = "\x78\x01";
    std::size_t at = 0;
    // The test comes last, so that empty input still gets its one final block. A 320x200 picture
    // is 321 * 200 = 64200 bytes and fits one block; 70000 bytes would give 65535 and then 4465,
    // the last flagged 1.
    do {
        const std::size_t n = std::min(kStoredMost, raw.size() - at);
        const bool last = at + n == raw.size();
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        // The length's complement, low byte first like the length itself; a reader checks one
        // against the other.
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;  // Adler-32
    for (const char c : raw) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    return z;
}

}  // namespace

std::string indexed_png(const std::uint8_t* pixels, int width, int height, const std::uint8_t (*palette)[3], int colours,
                        int aspectX, int aspectY) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // The length 5 is given because the zero bytes would end a plain C string.
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    if (aspectX > 0 && aspectY > 0) {
        std::string phys;
        put32(phys, static_cast<std::uint32_t>(aspectX));  // pixels a unit across: narrower pixels
        put32(phys, static_cast<std::uint32_t>(aspectY));
        phys += '\0';  // the unit is unknown: only the ratio counts
        chunk(png, "pHYs", phys);
    }
    std::string plte;
    for (int i = 0; i < colours; ++i) plte.append(reinterpret_cast<const char*>(palette[i]), 3);
    chunk(png, "PLTE", plte);
    std::string raw;
    raw.reserve(static_cast<std::size_t>(width + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        raw.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width));
    }
    chunk(png, "IDAT", stored_zlib(raw));
    chunk(png, "IEND", "");
    return png;
}
