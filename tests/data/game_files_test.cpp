// The machine reads a file held in memory as it reads the same bytes from a
// folder: the same numbers, the same ends, the same messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/test_support.h"

namespace {

// What a call gives: its result, or the fatal error's message and detail.
std::string outcome(const std::function<std::string()>& call) {
    try {
        return call();
    } catch (const FatalError& e) {
        return std::string(e.message) + " (" + e.detail + ")";
    }
}

// The file's numbers as read_int reads them, up to `most`, then how it ended.
std::string numbers_read(const char* name, int most) {
    std::string numbers;
    const std::string end = outcome([&] {
        open_text(name, 1);
        for (int i = 0; i < most; ++i) numbers += std::to_string(read_int(1)) + " ";
        return std::string();
    });
    close_text(1);
    return numbers + end;
}

// Each test reads a file once from the current folder and once from memory.
class GameFiles : public ::testing::Test {
  protected:
    void SetUp() override { reset_run(); }
    void TearDown() override { gameFileSource = GameFileSource{}; }
    template <typename F>
    void expect_alike(const HeldFiles& files, const std::string& what, F read) {
        for (const auto& [name, bytes] : files) dir.write(name, bytes);
        gameFileSource = GameFileSource{};
        const std::string fromDisk = read();
        gameFileSource.held = &files;
        const std::string fromMemory = read();
        gameFileSource = GameFileSource{};
        EXPECT_EQ(fromMemory, fromDisk) << what;
    }
    ScratchDir dir;
};

TEST_F(GameFiles, TextReadsAlikeFromMemory) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"numbers on lines", "1,2\r\n3 , 4\r\n"},
        {"a byte 26 ends the file", "5,6\x1a,7,8\r\n"},
        {"a byte 26 first", "\x1a" "1,2\r\n"},
        {"a LF alone separates nothing", "1\n2\r\n3\r\n"},
        {"NUL bytes are dropped", std::string("1\0" "2,3\0,4", 8)},
        {"empty fields", ",,\r\n\r\n"},
        {"empty file", ""},
        {"no line end at the end", "7"},
        {"blanks only", "   "},
        {"a field too large", "1,40000"},
        {"hex, octal and decimals", "&H7FFF,&O17,2.5,3.5e1"},
        // The disk is read 4096 bytes at a time: fields, line ends and
        // blanks that straddle a piece.
        {"a field across a piece", std::string(4094, ' ') + "12345,7"},
        {"a line end across a piece", std::string(4094, ' ') + "1\r\n2"},
        {"blanks before a comma across a piece", std::string(4090, ' ') + "5       ,6"},
        {"a byte 26 opening a piece", std::string(4095, ' ') + "4\x1a" "5"},
    };
    for (const auto& c : cases) {
        expect_alike({{"t.txt", c.bytes}}, c.what, [] { return numbers_read("t.txt", 5); });
        EXPECT_EQ(machine.files[1].open, false) << c.what;
    }
    // The reading is that of a file, not merely alike.
    const HeldFiles held = {{"t.txt", "5,6\x1a,7\r\n"}};
    gameFileSource.held = &held;
    EXPECT_EQ(numbers_read("t.txt", 3), "5 6 Input past end of file (t.txt after 2 numbers)");
}

TEST_F(GameFiles, OpeningFailsAlikeInMemory) {
    const HeldFiles files = {{"a.txt", "1\r\n"}, {"sub/b.txt", "2\r\n"}};
    std::filesystem::create_directory("sub");
    for (const char* name : {"none.txt", "nowhere/a.txt", "a.txt/x", "sub", "sub/none.txt", "sub/b.txt", ""})
        expect_alike(files, name, [name] { return numbers_read(name, 1); });
    const HeldFiles one = {{"a.txt", "1\r\n"}};
    gameFileSource.held = &one;
    EXPECT_EQ(numbers_read("nowhere/a.txt", 1), "Path not found (nowhere/a.txt)");
    open_text("a.txt", 1);
    EXPECT_EQ(outcome([] { open_text("a.txt", 1); return std::string(); }), "File already open (a.txt)");
    open_text("a.txt", 2);  // one file, open twice under two numbers
    EXPECT_EQ(read_int(1) + read_int(2), 2);
    close_text(1);
    close_text(2);
}

std::string grd(std::size_t length, std::size_t dataBytes) {
    std::string bytes = {'\xFD', 0, 0, 0, 0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    std::string block = {static_cast<char>(168), 0, 21, 0};
    block += std::string(441, 'x');
    block.resize(dataBytes, 'y');
    return bytes + block;
}

TEST_F(GameFiles, ImageFilesLoadAlikeFromMemory) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a whole picture", grd(445, 445)},
        {"bytes after the block are ignored", grd(445, 445) + "more"},
        {"a few bytes short of the block", grd(445, 441)},
        {"the header alone", grd(445, 0)},
        {"shorter than the header", std::string("\xFD\0\0\0\0", 5)},
        {"an empty file", ""},
        {"a block larger than the buffer", grd(4003, 4003)},
    };
    for (const auto& c : cases)
        expect_alike({{"6.GRD", c.bytes}}, c.what, [] {
            return outcome([] {
                std::uint8_t buffer[kTileBufferBytes] = {};
                const std::size_t n = load_image_file("6.GRD", buffer, sizeof buffer);
                return std::to_string(n) + " bytes, the last " + std::to_string(buffer[n - 1]);
            });
        });
}

TEST_F(GameFiles, ATileFileAFewBytesShortOfItsBlockIsRefused) {
    const HeldFiles held = {{"6.GRD", grd(445, 441)}};
    for (const bool inMemory : {false, true}) {
        reset_run();
        if (inMemory) gameFileSource.held = &held;
        else dir.write("6.GRD", held.at("6.GRD"));
        set_graphics_mode();
        fill_box(0, 0, 319, 199, 9);
        EXPECT_EQ(outcome([] { draw_tile(10, 10, 6); return std::string(); }),
                  "Bad file mode (6.GRD holds 441 of its 445 data bytes)")
            << (inMemory ? "in memory" : "on the disk");
        EXPECT_EQ(tiles.tileLoaded[6], 0);  // tried again at the next draw, never drawn half
        EXPECT_EQ(get_pixel(10, 10), 9);
        gameFileSource = GameFileSource{};
    }
}

}  // namespace
