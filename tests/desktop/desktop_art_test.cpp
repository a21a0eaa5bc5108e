// The icon and the screenshots keep the game's pixels: whole-number
// enlargement where it fits, no blended colours, the picture centred.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <array>
#include <cstdio>

#include "os/os.h"
#include "player/png_file.h"
#include "tools/zdtool/desktop_art.h"
#include "tools/zdtool/png_io.h"

namespace {

// A 3 wide, 2 high figure of four colours at (2,1) in a clear 7x5 sprite.
zd::IndexedImage figure() {
    zd::IndexedImage s;
    s.width = 7;
    s.height = 5;
    s.pixels.assign(35, 0);
    s.palette = zd::game_palette();
    s.at(2, 1) = 10, s.at(3, 1) = 11, s.at(4, 1) = 12;
    s.at(2, 2) = 13, s.at(3, 2) = 0, s.at(4, 2) = 14;
    return s;
}

TEST(Icon, WholeFactorBlocksCentredInTheSquare) {
    // The figure padded to 3x3 (half a row above and below, rounded down).
    const zd::IndexedImage icon = zd::make_icon(figure(), 32);  // factor 10, 30 px, margin 1
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    EXPECT_EQ(icon.transparentIndex, 0);
    const int expected[3][3] = {{10, 11, 12}, {13, 0, 14}, {0, 0, 0}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 1 && x < 31 && y >= 1 && y < 31;
            const int want = inside ? expected[(y - 1) / 10][(x - 1) / 10] : 0;
            ASSERT_EQ(icon.at(x, y), want) << x << "," << y;
        }
}

TEST(Icon, SmallerThanTwiceFillsTheSquareWithTheSpriteColoursOnly) {
    for (const int size : {3, 4, 5}) {
        const zd::IndexedImage icon = zd::make_icon(figure(), size);
        const std::set<int> colours(icon.pixels.begin(), icon.pixels.end());
        for (const int c : colours) EXPECT_TRUE(c == 0 || (c >= 10 && c <= 14)) << size << ": " << c;
        EXPECT_EQ(icon.at(0, 0), 10) << size;  // the figure starts at the corner: nothing is lost there
    }
}

TEST(Icon, NothingToDrawIsRefused) {
    zd::IndexedImage empty = figure();
    empty.pixels.assign(35, 0);
    EXPECT_THROW(zd::make_icon(empty, 16), std::runtime_error);
    EXPECT_THROW(zd::make_icon(figure(), 0), std::invalid_argument);
}

TEST(Screenshot, FourByThreeWithEveryPixelFiveWideSixHigh) {
    std::string pgm = "P5\n320 200\n255\n";
    const std::size_t header = pgm.size();
    pgm.resize(header + 64000, '\0');
    pgm[header + 0] = 7;              // (0, 0)
    pgm[header + 199 * 320 + 319] = 9;  // the last pixel
    const zd::IndexedImage shot = zd::make_screenshot(pgm);
    ASSERT_EQ(shot.width, 1600);
    ASSERT_EQ(shot.height, 1200);
    EXPECT_EQ(shot.at(4, 5), 7);
    EXPECT_EQ(shot.at(5, 5), 0);
    EXPECT_EQ(shot.at(4, 6), 0);
    EXPECT_EQ(shot.at(1595, 1194), 9);
    EXPECT_THROW(zd::make_screenshot(pgm.substr(0, pgm.size() - 1)), std::runtime_error);
}

unsigned le(const std::string& b, std::size_t at, int n) {
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

TEST(WindowsIcon, EachPictureABitmapWithItsMaskBottomRowFirst) {
    zd::IndexedImage two;  // a drawn top-left pixel on a clear 2x2
    two.width = two.height = 2;
    two.pixels = {10, 0, 0, 0};
    two.palette = zd::game_palette();
    two.transparentIndex = 0;
    zd::IndexedImage big = two;
    big.width = big.height = 256;
    big.pixels.assign(256 * 256, 10);
    const std::string ico = zd::make_ico({two, big});

    EXPECT_EQ(le(ico, 0, 2), 0u);
    EXPECT_EQ(le(ico, 2, 2), 1u);  // an icon, not a cursor
    ASSERT_EQ(le(ico, 4, 2), 2u);
    EXPECT_EQ(le(ico, 6, 1), 2u);
    EXPECT_EQ(le(ico, 22, 1), 0u);  // 256 is written as 0
    const std::size_t at = le(ico, 6 + 12, 4), size = le(ico, 6 + 8, 4);
    EXPECT_EQ(at, 6u + 2 * 16);
    EXPECT_EQ(le(ico, 22 + 12, 4), at + size);  // the second right after
    EXPECT_EQ(ico.size(), le(ico, 22 + 12, 4) + le(ico, 22 + 8, 4));

    EXPECT_EQ(le(ico, at, 4), 40u);
    EXPECT_EQ(le(ico, at + 8, 4), 4u);  // both halves: colours and mask
    EXPECT_EQ(le(ico, at + 14, 2), 32u);
    const std::size_t pixels = at + 40, mask = pixels + 2 * 2 * 4;
    const zd::Rgb c = zd::game_palette()[10];
    const std::size_t topLeft = pixels + 2 * 4;  // rows bottom-up
    EXPECT_EQ(static_cast<unsigned char>(ico[topLeft + 0]), c[2]);
    EXPECT_EQ(static_cast<unsigned char>(ico[topLeft + 2]), c[0]);
    EXPECT_EQ(static_cast<unsigned char>(ico[topLeft + 3]), 255);
    EXPECT_EQ(static_cast<unsigned char>(ico[pixels + 3]), 0);  // bottom-left is clear
    EXPECT_EQ(static_cast<unsigned char>(ico[mask]), 0xC0);      // bottom row: both clear
    EXPECT_EQ(static_cast<unsigned char>(ico[mask + 4]), 0x40);  // top row: only the right one
    EXPECT_EQ(size, 40u + 16 + 2 * 4);
}

TEST(WindowsIcon, PicturesAnIconCannotHoldAreRefused) {
    zd::IndexedImage wide;
    wide.width = 2, wide.height = 1, wide.pixels = {0, 0};
    zd::IndexedImage huge;
    huge.width = huge.height = 257, huge.pixels.assign(257 * 257, 0);
    for (const auto& images : {std::vector<zd::IndexedImage>{}, {wide}, {huge}})
        EXPECT_THROW(zd::make_ico(images), std::invalid_argument);
}

}  // namespace

namespace {

// The player's own PNG writer (screenshots), read back by libpng: every
// pixel and colour as written, past one deflate block's 65535 bytes.
TEST(ScreenshotPng, ReadsBackWithAWellKeptDecoder) {
    const std::string folder = os::make_scratch_folder("zd-png");
    ASSERT_FALSE(folder.empty());
    const struct {
        int width, height, colours;
    } cases[] = {{1, 1, 1}, {320, 200, 256}, {3, 70000, 2}, {255, 257, 17}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 3) % c.colours);
        std::vector<std::array<std::uint8_t, 3>> palette(static_cast<std::size_t>(c.colours));
        for (int i = 0; i < c.colours; ++i) palette[static_cast<std::size_t>(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3)};
        const std::string path = folder + "/shot.png";
        const std::string bytes = indexed_png(pixels.data(), c.width, c.height,
                                              reinterpret_cast<const std::uint8_t(*)[3]>(palette.data()), c.colours, 6, 5);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        const zd::IndexedImage image = zd::read_png(path);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, pixels) << c.width << "x" << c.height;
        ASSERT_GE(image.palette.size(), static_cast<std::size_t>(c.colours));
        for (int i = 0; i < c.colours; ++i) EXPECT_EQ(image.palette[static_cast<std::size_t>(i)], palette[static_cast<std::size_t>(i)]);
        std::remove(path.c_str());
    }
    std::remove(folder.c_str());
}

}  // namespace
