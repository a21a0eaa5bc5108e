/*
 * Reads and writes palette PNGs through libpng and works out the game palette by running the
 * game's own palette code. read_png and write_png own the file, the buffers and the error string,
 * while decode and encode do the libpng calls. A libpng error goes through png_fail, which fills
 * the string and jumps back into decode or encode; these return false, and the outer function
 * throws with the path in front.
 */
#include "tools/zdtool/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/machine.h"
#include "present/palette.h"

namespace zd {
namespace {

// Closes the stream on leaving the scope, also when read_png or write_png throws. Do not copy it,
// or the stream would be closed twice.
struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

// libpng must not get control back after an error, so this ends in a jump to the setjmp of encode
// or decode. The message is copied first; the error pointer is the string given when the png
// struct was created.
[[noreturn]] void png_fail(png_structp png, png_const_charp message) {
    auto* where = static_cast<std::string*>(png_get_error_ptr(png));
    *where = message;
    png_longjmp(png, 1);
}

// Empty on purpose: libpng's default handler would print warnings to stderr.
void png_warn(png_structp, png_const_charp) {}

// Kept apart so that nothing with a destructor lives across libpng's longjmp.
bool encode(std::FILE* f, const IndexedImage& image, std::vector<png_color>& colours, std::vector<png_byte>& alpha,
            png_bytepp rows, std::vector<png_text>& texts, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, png_warn);
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the first pass and a nonzero value when png_fail jumps here, so this block
    // is the cleanup for errors in the calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    // The alpha list may be shorter than the palette; entries past its end count as opaque.
    if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    // No time stamp: the same picture gives the same bytes on every run.
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Fills `image` from the open file; the caller's objects are untouched by
// libpng's longjmp, which leaves this function only.
bool decode(std::FILE* f, IndexedImage& image, std::vector<png_bytep>& rows, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, png_warn);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    // read_png has already consumed the 8 signature bytes, and without this libpng would look for
    // them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    if (type != PNG_COLOR_TYPE_PALETTE) {
        error = "the picture must be an indexed (palette) PNG in the game palette";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Depths 1, 2 and 4 hold several pixels in a byte; packing spreads them to one byte each,
    // which the row pointers below rely on. It has to be set before png_read_update_info.
    if (depth < 8) png_set_packing(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.resize(static_cast<std::size_t>(w) * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = image.pixels.data() + static_cast<std::size_t>(y) * w;
    png_read_image(png, rows.data());
    png_read_end(png, info);

    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count))
        for (int i = 0; i < count; ++i) image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    // The first fully see-through entry wins: alphas 255, 0, 0 give index 1. Partly transparent
    // entries are ignored.
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr))
        for (int i = 0; i < alphaCount; ++i)
            if (alpha[i] == 0) {
                image.transparentIndex = i;
                break;
            }
    png_textp texts = nullptr;
    // Asked for after png_read_end, so text chunks behind the pixels are found too. The strings
    // belong to libpng and are copied before the struct is destroyed. A key that occurs twice
    // keeps its last text.
    const int textCount = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < textCount; ++i) image.text[texts[i].key] = texts[i].text ? texts[i].text : "";
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

IndexedImage read_png(const std::string& path) {
    File file{std::fopen(path.c_str(), "rb")};
    if (!file.f) throw std::runtime_error(path + ": cannot open the picture");
    std::uint8_t sig[8] = {};
    if (std::fread(sig, 1, 8, file.f) != 8 || png_sig_cmp(sig, 0, 8) != 0)
        throw std::runtime_error(path + ": not a PNG picture");
    IndexedImage image;
    std::vector<png_bytep> rows;
    std::string error;
    if (!decode(file.f, image, rows, error)) throw std::runtime_error(path + ": " + error);
    return image;
}

void write_png(const std::string& path, const IndexedImage& image) {
    // Checked before fopen, because mode "wb" empties an existing file.
    if (image.width <= 0 || image.height <= 0) throw std::runtime_error(path + ": a picture needs a size");
    File file{std::fopen(path.c_str(), "wb")};
    if (!file.f) throw std::runtime_error(path + ": cannot write the picture");

    std::vector<png_color> colours;
    for (const Rgb& c : image.palette) colours.push_back({c[0], c[1], c[2]});
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * image.width);
    // png_text wants writable pointers, and map keys are const, hence the copies. Both vectors are
    // complete before data() is taken, as a later push_back could move the strings.
    std::vector<std::string> keys, values;
    for (const auto& [k, v] : image.text) {
        keys.push_back(k);
        values.push_back(v);
    }
    std::vector<png_text> texts(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        texts[i] = {};
        texts[i].compression = PNG_TEXT_COMPRESSION_zTXt;
        texts[i].key = keys[i].data();
        texts[i].text = values[i].data();
        texts[i].text_length = values[i].size();
    }
    std::vector<png_byte> alpha;
    if (image.transparentIndex >= 0) {
        // Index 3 gives 255, 255, 255, 0: opaque up to the last entry, which is the see-through
        // one.
        alpha.assign(static_cast<std::size_t>(image.transparentIndex) + 1, 255);
        alpha.back() = 0;
    }

    std::string error;
    if (!encode(file.f, image, colours, alpha, rows.data(), texts, error)) throw std::runtime_error(path + ": " + error);
}

std::vector<Rgb> game_palette_6bit() {
    // The palette code writes into the global machine, so its whole state is saved first and put
    // back once the colours are copied out.
    const Machine saved = machine;
    set_graphics_mode();
    setup_palette();
    std::vector<Rgb> out(256);
    for (int i = 0; i < 256; ++i) out[i] = {machine.palette[i][0], machine.palette[i][1], machine.palette[i][2]};
    machine = saved;
    return out;
}

std::vector<Rgb> game_palette() {
    std::vector<Rgb> out = game_palette_6bit();
    for (Rgb& c : out)
        for (auto& v : c) v = eight_bits(v);
    return out;
}

}  // namespace zd
