/*
 * Tests the conversion of the game's tile and sprite files to PNG pictures and back. An untouched
 * picture must give back the very bytes it came from, even for files in an unusual layout, while a
 * repainted one is written in the tools' own layout. The helpers build such files in memory and
 * send them through a real PNG on disk. The remaining tests cover refused input and the palette
 * the pictures carry.
 */
#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tools/zdtool/pictures.h"
#include "tools/zdtool/png_io.h"

namespace {

// Low byte first: 441 gives B9 01. The brace list makes a string of two characters even when one
// of them is zero.
std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// An image file: a header of the given mark, segment and offset, then a block.
std::string grd(int mark, int segment, int offset, int widthBits, int height, int pixels, int length = -1,
                const std::string& tail = "") {
    std::string block = le16(widthBits) + le16(height);
    // Pixels run 5, 12, 19, 26 and so on, cut to a byte, so neighbours differ and a shifted
    // picture would show.
    for (int i = 0; i < pixels; ++i) block += static_cast<char>((i * 7 + 5) & 0xFF);
    // By default the length counts the 4 size bytes and the pixels. A length given by the caller
    // is written as it is, even if it does not fit the data.
    if (length < 0) length = static_cast<int>(block.size());
    return std::string(1, static_cast<char>(mark)) + le16(segment) + le16(offset) + le16(length) + block + tail;
}

// Through a PNG file on disk, as the tools do it.
std::string grd_round_trip(const std::string& bytes) {
    // The PNG is written and read again, so whatever the bytes need beyond the pixels has to
    // survive in the file as well.
    Scratch s;
    zd::write_png(s.path("t.png"), zd::grd_to_image(bytes));
    return zd::image_to_grd(zd::read_png(s.path("t.png")));
}

std::string spr_round_trip(const std::string& bytes) {
    Scratch s;
    zd::write_png(s.path("s.png"), zd::spr_to_image(bytes));
    return zd::image_to_spr(zd::read_png(s.path("s.png")));
}

TEST(Grd, EveryKindOfImageFileComesBackByteForByte) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the tools' own layout", grd(0xFD, 0, 0, 168, 21, 441)},
        {"another mark, segment and offset", grd(0x00, 0xA000, 0x1234, 168, 21, 441)},
        {"a width in bits that is not a whole pixel", grd(0xFD, 0, 0, 171, 21, 441)},
        {"bytes after the data block", grd(0xFD, 0, 0, 168, 21, 441, -1, "tail bytes")},
        {"a data block longer than its picture", grd(0xFD, 0, 0, 168, 21, 441, 445 + 6, "spare!")},
        {"a small picture", grd(0xFD, 0, 0, 24, 2, 6)},
        {"a data block shorter than its picture", grd(0xFD, 0, 0, 168, 21, 200, 4 + 200)},
    };
    // 171 bits is 21 pixels and 3 bits over. The longer block counts the 6 bytes of "spare!" in
    // its length; the shorter one holds 200 of the 441 pixels its size promises.
    for (const Case& c : cases) EXPECT_EQ(grd_round_trip(c.bytes), c.bytes) << c.what;
}

TEST(Grd, PictureShowsThePixelsInPlace) {
    // 24 bits make 3 pixels a row, so the six pixels fill two rows.
    const zd::IndexedImage image = zd::grd_to_image(grd(0xFD, 0, 0, 24, 2, 6));
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.at(0, 0), 5);
    EXPECT_EQ(image.at(2, 0), 19);
    // The fourth pixel, 3 * 7 + 5 = 26, starts the second row: tile pixels run across, unlike
    // sprite numbers.
    EXPECT_EQ(image.at(0, 1), 26);
    EXPECT_EQ(image.palette.size(), 256u);
}

TEST(Grd, RepaintedPictureOfAnOddFileIsWrittenInTheToolsLayout) {
    zd::IndexedImage image = zd::grd_to_image(grd(0x00, 7, 9, 168, 21, 441, -1, "tail"));
    // The pixel there was 109, so this is a real change; without one the old header and tail would
    // come back.
    image.at(4, 4) = 200;
    const std::string out = zd::image_to_grd(image);
    EXPECT_EQ(out, zd::canonical_grd(image));
    // The cast is needed where char is signed, as 0xFD would compare as -3.
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xFD);
    // A header of 7 bytes and a block of 4 + 441; the tail is gone.
    EXPECT_EQ(out.size(), 7u + 445u);
}

TEST(Grd, UnreadableFilesAreRefused) {
    // In turn: fewer bytes than the header needs, with the length given so that the zeros count; a
    // width of zero; a block said to be 900 bytes long when only 445 follow.
    for (const std::string& bytes : {std::string("\xFD\0\0", 3), grd(0xFD, 0, 0, 0, 21, 0), grd(0xFD, 0, 0, 168, 21, 441, 900)})
        EXPECT_THROW(zd::grd_to_image(bytes), std::runtime_error);
}

// i is the column and j the row, so the numbers run down each column in turn. value is a plain
// function pointer, so only lambdas without captures can be passed.
std::string spr_of(int (*value)(int i, int j), const char* sep, const char* lineEnd, bool perColumn = true) {
    std::string out;
    for (int i = 0; i < 21; ++i) {
        for (int j = 0; j < 21; ++j) {
            out += std::to_string(value(i, j));
            if (j < 20 || !perColumn) out += (j < 20 ? sep : lineEnd);
        }
        if (perColumn) out += lineEnd;
    }
    return out;
}

TEST(Spr, EveryKindOfSpriteFileComesBackByteForByte) {
    // A disc around (10, 10) reaching from column 4 to 16, with values 104 to 116 that fit a byte.
    auto figure = [](int i, int j) { return (i - 10) * (i - 10) + (j - 10) * (j - 10) < 40 ? 100 + i : 0; };
    // 300 and -2 do not fit a byte, so pixels alone could not bring them back. The first test wins
    // where the diagonals cross, at (10, 10).
    auto wide = [](int i, int j) { return i == j ? 300 : i + j == 20 ? -2 : i == 3 ? 255 : 0; };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the tools' own layout", spr_of(figure, ",", "\r\n")},
        {"values a picture cannot hold", spr_of(wide, ",", "\r\n")},
        {"blanks between the numbers", spr_of(figure, " ", "\r\n")},
        {"one number a line, more after the last", spr_of(figure, "\r\n", "\r\n", false) + "99\r\n"},
    };
    // In the last case 99 is a 442nd number, beyond what the picture uses, and must still come
    // back.
    for (const Case& c : cases) EXPECT_EQ(spr_round_trip(c.bytes), c.bytes) << c.what;
}

TEST(Spr, ZeroIsTheSeeThroughIndexAndColumnsRunDown) {
    // Column 1, row 0 is the 22nd number in the file; if the numbers ran across, 15 would show at
    // (0, 1) instead.
    auto one = [](int i, int j) { return i == 1 && j == 0 ? 15 : 0; };
    const zd::IndexedImage image = zd::spr_to_image(spr_of(one, ",", "\r\n"));
    EXPECT_EQ(image.transparentIndex, 0);
    EXPECT_EQ(image.at(1, 0), 15);
    EXPECT_EQ(image.at(0, 1), 0);
    // A file in the tools' own layout needs no kept text, as the pixels say it all.
    EXPECT_TRUE(image.text.empty());
}

TEST(Spr, ThePaintProgramsSeeThroughIndexMeansTransparent) {
    zd::IndexedImage image;
    image.width = image.height = 21;
    image.pixels.assign(441, 9);
    image.pixels[0] = 40;
    // Index 9 is see-through in this picture, so its pixels must be written as 0, the game's own
    // see-through value, while 40 stays.
    image.transparentIndex = 9;
    const std::string out = zd::image_to_spr(image);
    EXPECT_EQ(out.substr(0, 8), "40,0,0,0");
}

TEST(Spr, RepaintedSpriteDropsTheKeptText) {
    auto wide = [](int i, int j) { return i == j ? 300 : 0; };
    // Blanks as separators and the value 300 are both outside the tools' layout, so this image
    // starts with kept text.
    zd::IndexedImage image = zd::spr_to_image(spr_of(wide, " ", "\r\n"));
    image.at(5, 6) = 77;
    int values[21][21];
    zd::read_spr_values(zd::image_to_spr(image), values);
    // The new pixel must win over the old text; x is the first index of values and y the second.
    EXPECT_EQ(values[5][6], 77);
    EXPECT_EQ(values[3][3], 44);  // 300 shows as its low byte once the pixels changed
}

TEST(Spr, WrongSizeOrShortFileIsRefused) {
    zd::IndexedImage image;
    image.width = 20;
    image.height = 21;
    // 20 * 21 pixels agree with the stated size, so the width alone is wrong.
    image.pixels.assign(420, 0);
    EXPECT_THROW(zd::image_to_spr(image), std::runtime_error);
    EXPECT_THROW(zd::spr_to_image("1,2,3\r\n"), std::runtime_error);
}

TEST(Png, NonIndexedPictureIsRefusedInPlainWords) {
    Scratch s;
    // A 1x1 grey PNG: signature, IHDR of colour type 0, IDAT, IEND.
    const unsigned char grey[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                                  0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00,
                                  0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44,
                                  0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48,
                                  0xAF, 0xA4, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
                                  0x60, 0x82};
    // The size is passed because the data holds zero bytes, which would end a plain C string
    // early.
    s.write("g.png", std::string(reinterpret_cast<const char*>(grey), sizeof grey));
    try {
        zd::read_png(s.path("g.png"));
        ADD_FAILURE() << "a grey picture was taken";
    } catch (const std::runtime_error& e) {
        // The message has to tell the user which sort of picture is wanted.
        EXPECT_NE(std::string(e.what()).find("indexed"), std::string::npos) << e.what();
    }
}

TEST(Palette, PicturesCarryTheGamesStartUpColours) {
    // The game's colour levels go from 0 to 63; game_palette stretches them to 0 to 255, so 63
    // becomes 255.
    const std::vector<zd::Rgb> six = zd::game_palette_6bit();
    const zd::Rgb white{63, 63, 63}, border{0, 24, 49}, black{0, 0, 0};
    EXPECT_EQ(six[1], white);
    EXPECT_EQ(six[2], black);
    EXPECT_EQ(six[200], border);
    EXPECT_EQ(zd::game_palette()[1], (zd::Rgb{255, 255, 255}));
}

}  // namespace

#include "tools/zdtool/palette_export.h"

namespace {

TEST(Palette, GimpPaletteNamesEveryEntryWithItsColour) {
    const std::string gpl = zd::gpl_text();
    // rfind from position 0 can only match at the very start, so this asks for the text to begin
    // with that line.
    EXPECT_EQ(gpl.rfind("GIMP Palette\n", 0), 0u);
    // Ramp 21 is 0 + 3 * 1 + 9 * 2 for red, green and blue, and the index is 5 + 9 * 21 + 6 = 200.
    // The levels 24 and 49 of 63 become 97 and 198 of 255.
    EXPECT_NE(gpl.find("\n  0  97 198\t200 ramp 21 (red 0, green 1, blue 2) shade 7 (0 24 49 of 63)\n"),
              std::string::npos);
    EXPECT_NE(gpl.find("\n255 255 255\t1 white"), std::string::npos);
    EXPECT_NE(gpl.find("\n  0   0   0\t255 black"), std::string::npos);
}

}  // namespace
