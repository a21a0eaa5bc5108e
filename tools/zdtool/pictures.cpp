/*
 * Turns tile and sprite files into indexed pictures and back, and headless screens into pictures.
 * On the way out the decoder rebuilds the file from what it decoded, and if the bytes differ it
 * stores the source as hex in the image's text map. On the way back the stored source is decoded
 * again and returned only if it still shows the same pixels; otherwise the canonical form is
 * written. Decoder and canonical writer therefore have to agree: change one and its partner must
 * follow.
 */
#include "tools/zdtool/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "os/os.h"
#include "platform/platform.h"
#include "run/level_files.h"
#include "run/session.h"

namespace zd {
namespace {

// Low byte first: 34 12 (hex) gives 0x1234. The casts matter because a plain char may be signed,
// and a byte above 127 would fill the upper bits with ones. Nothing checks bounds, so the caller
// makes sure at + 1 is inside.
int le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

void put16(std::string& b, int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

IndexedImage blank(int w, int h) {
    IndexedImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    image.palette = game_palette();
    return image;
}

// Negative values become 0 and larger ones keep their low byte, so 300 shows as 44. Several values
// can share one index, which is why image_to_spr compares shown indices and not raw values.
int shown_index(int value) { return value <= 0 ? 0 : value & 0xFF; }

}  // namespace

std::string to_hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        if (i % 32 == 31) out += '\n';
    }
    return out;
}

// Anything but a hex digit is skipped, so the line breaks of to_hex do no harm. high is -1 between
// bytes and holds the first digit until the second comes: 4 then 1 gives 4 * 16 + 1 = 65. A lone
// last digit is dropped.
std::string from_hex(const std::string& hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (high < 0) high = v;
        else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// ---------------------------------------------------------------- GRD

std::string canonical_grd(const IndexedImage& image) {
    // The 4 counts the width and height words in front of the pixels: a 21 by 21 tile gives 4 +
    // 441 = 445 and a width field of 168 bits. The limits come from the 16-bit header fields,
    // where put16 would silently cut a larger number.
    const long length = 4L + static_cast<long>(image.width) * image.height;
    if (image.width * 8L > 65535 || length > 65535)
        throw std::runtime_error("a tile picture this large does not fit an image file");
    std::string out;
    out += static_cast<char>(0xFD);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<int>(length));
    put16(out, image.width * 8);
    put16(out, image.height);
    out.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
    return out;
}

IndexedImage grd_to_image(const std::string& bytes) {
    if (bytes.size() < 11) throw std::runtime_error("shorter than the 7-byte header and the 4-byte picture size");
    const std::size_t length = static_cast<std::size_t>(le16(bytes, 5));
    if (bytes.size() < 7 + length) throw std::runtime_error("shorter than the data block its header announces");
    if (length < 4) throw std::runtime_error("its data block is too short to hold a picture size");
    // The width is stored in bits and rounds down to whole pixels: 170 / 8 is 21.
    const int w = le16(bytes, 7) / 8, h = le16(bytes, 9);
    if (w == 0 || h == 0) throw std::runtime_error("the picture has no width or no height");
    IndexedImage image = blank(w, h);
    // Pixels the data block lacks stay 0, as in the game's zeroed buffer.
    for (std::size_t i = 0; i < image.pixels.size() && 4 + i < length; ++i)
        image.pixels[i] = static_cast<std::uint8_t>(bytes[11 + i]);
    // An odd header, missing pixels and bytes after the data block are all caught here, since each
    // makes the rebuilt file differ.
    if (canonical_grd(image) != bytes) image.text[kGrdChunk] = to_hex(bytes);
    return image;
}

std::string image_to_grd(const IndexedImage& image) {
    const auto kept = image.text.find(kGrdChunk);
    if (kept != image.text.end()) {
        const std::string original = from_hex(kept->second);
        try {
            const IndexedImage was = grd_to_image(original);
            // One repainted pixel is enough to drop the stored file. A chunk that no longer
            // decodes ends the same way, through the empty catch.
            if (was.width == image.width && was.height == image.height && was.pixels == image.pixels)
                return original;
        } catch (const std::runtime_error&) {
        }
    }
    return canonical_grd(image);
}

// ---------------------------------------------------------------- spr

std::string canonical_spr(const int (&values)[kCell][kCell]) {
    std::string out;
    for (int i = 0; i < kCell; ++i) {
        for (int j = 0; j < kCell; ++j) {
            if (j) out += ',';
            out += std::to_string(values[i][j]);
        }
        out += "\r\n";
    }
    return out;
}

void read_spr_values(const std::string& bytes, int (&values)[kCell][kCell]) {
    // The game's own reader works on files, so the text goes through one.
    const std::string folder = os::make_scratch_folder("zdtool-spr");
    if (folder.empty()) throw std::runtime_error("no room for a scratch file");
    const std::string name = os::join_path(folder, "sprite.spr");
    // Removal errors are swallowed so that a leftover folder does not hide the real result or
    // error.
    auto tidy = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    try {
        write_file(name, bytes);
        open_text(name.c_str(), 1);
        for (int i = 0; i < kCell; ++i)
            for (int j = 0; j < kCell; ++j) values[i][j] = read_int(1);
        close_text(1);
    } catch (const FatalError& e) {
        // Closed before tidy, since Windows may refuse to delete a file that is still open.
        close_text(1);
        tidy();
        throw std::runtime_error(std::string(e.message) + " while reading the sprite's 441 numbers");
    }
    tidy();
}

IndexedImage spr_to_image(const std::string& bytes) {
    int values[kCell][kCell];
    read_spr_values(bytes, values);
    IndexedImage image = blank(kCell, kCell);
    image.transparentIndex = 0;
    bool plain = true;
    for (int i = 0; i < kCell; ++i)
        for (int j = 0; j < kCell; ++j) {
            image.at(i, j) = static_cast<std::uint8_t>(shown_index(values[i][j]));
            plain = plain && values[i][j] >= 0 && values[i][j] <= 255;
        }
    // plain is tested apart from the text: 300 in canonical layout would compare equal, yet the
    // picture holds only 44.
    if (!plain || canonical_spr(values) != bytes) image.text[kSprChunk] = to_hex(bytes);
    return image;
}

std::string image_to_spr(const IndexedImage& image) {
    if (image.width != kCell || image.height != kCell)
        throw std::runtime_error("a sprite picture is 21 by 21 pixels, not " + std::to_string(image.width) + " by " +
                                 std::to_string(image.height));
    int values[kCell][kCell];
    for (int i = 0; i < kCell; ++i)
        for (int j = 0; j < kCell; ++j) {
            const int index = image.at(i, j);
            // Whatever index the paint program made see-through means transparent.
            values[i][j] = index == image.transparentIndex ? 0 : index;
        }
    const auto kept = image.text.find(kSprChunk);
    if (kept != image.text.end()) {
        const std::string original = from_hex(kept->second);
        try {
            int was[kCell][kCell];
            read_spr_values(original, was);
            bool same = true;
            for (int i = 0; i < kCell; ++i)
                for (int j = 0; j < kCell; ++j) same = same && shown_index(was[i][j]) == values[i][j];
            if (same) return original;
        } catch (const std::runtime_error&) {
        }
    }
    return canonical_spr(values);
}

// Counts indices, not pixels: a hundred pixels of one wrong colour add 1. An index beyond the
// picture's own palette counts as well.
int palette_mismatches(const IndexedImage& image) {
    const std::vector<Rgb> game = game_palette();
    bool used[256] = {};
    for (std::uint8_t p : image.pixels) used[p] = true;
    int count = 0;
    for (int i = 0; i < 256; ++i) {
        if (!used[i] || i == image.transparentIndex || i == 3) continue;  // 3 pulses: any colour will do
        if (i >= static_cast<int>(image.palette.size()) || image.palette[i] != game[i]) ++count;
    }
    return count;
}

IndexedImage screen_to_image(const std::string& pgm, int scaleX, int scaleY) {
    const std::size_t start = kScreenPgmHeader.size();
    if (pgm.compare(0, start, kScreenPgmHeader) != 0 || pgm.size() < start + kScreenW * kScreenH)
        throw std::runtime_error("not a screen of the headless run");
    IndexedImage image;
    image.width = kScreenW * scaleX;
    image.height = kScreenH * scaleY;
    image.palette = game_palette();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    // Integer division repeats source pixels: with scaleX 2, x = 0 and 1 read column 0, x = 2 and
    // 3 column 1.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) = static_cast<std::uint8_t>(pgm[start + (y / scaleY) * kScreenW + x / scaleX]);
    return image;
}

}  // namespace zd
