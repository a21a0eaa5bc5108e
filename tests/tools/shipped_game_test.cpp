/*
 * Checks the game's built data and the pictures behind it. One test runs the program itself on the
 * data with a key script and looks at how its trace ends; one turns the built .GRD and .spr files
 * into PNG and back; one scans the source PNGs pixel by pixel. The tests share no state, and the
 * paths come from ZD_ macros that the build has to define.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/scratch.h"
#include "run/level_files.h"
#include "tools/zdtool/pictures.h"
#include "tools/zdtool/png_io.h"

namespace {

// A file that cannot be opened gives an empty string, which then fails the caller's search.
std::string last_line(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

TEST(ShippedGame, WinningScriptWinsInTheHeadlessRun) {
    Scratch s;
    // Single quotes keep a path with spaces in one piece for the shell.
    const std::string command = std::string("'") + ZD_ZELTRONA + "' --headless --data '" + ZD_GAME_DIR +
                                "' --keys '" + ZD_DATA_SRC + "/win.keys' --frames 20000 --trace '" +
                                s.path("trace.jsonl") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string last = last_line(s.path("trace.jsonl"));
    EXPECT_NE(last.find("\"end\":\"well done\""), std::string::npos) << last.substr(0, 200);
}

TEST(ShippedGame, BuiltPicturesAndSpritesRoundTripThroughPng) {
    Scratch s;
    for (int n = 1; n <= 9; ++n) {
        const std::string bytes = zd::read_file(std::string(ZD_GAME_DIR) + "/" + std::to_string(n) + ".GRD");
        zd::write_png(s.path("t.png"), zd::grd_to_image(bytes));
        // The built file's own bytes are the reference, so a picture that only looks the same is
        // not enough.
        EXPECT_EQ(zd::image_to_grd(zd::read_png(s.path("t.png"))), bytes) << n << ".GRD";
    }
    for (int n = 1; n <= 10; ++n) {
        const std::string bytes = zd::read_file(std::string(ZD_GAME_DIR) + "/" + std::to_string(n) + ".spr");
        zd::write_png(s.path("s.png"), zd::spr_to_image(bytes));
        EXPECT_EQ(zd::image_to_spr(zd::read_png(s.path("s.png"))), bytes) << n << ".spr";
    }
}

TEST(ShippedGame, PicturesAvoidTheStarColours) {
    // A star erases any pixel of colour 1 and is drawn on any pixel of colour
    // 2: sprites keep clear of both, tiles of colour 1.
    for (int n = 1; n <= 10; ++n) {
        const zd::IndexedImage image = zd::read_png(std::string(ZD_DATA_SRC) + "/sprites/" + std::to_string(n) + ".png");
        // Without int() the stream would print the byte as a character.
        for (std::uint8_t p : image.pixels) EXPECT_TRUE(p != 1 && p != 2) << n << ".png uses colour " << int(p);
    }
    for (int n = 1; n <= 9; ++n) {
        const zd::IndexedImage image = zd::read_png(std::string(ZD_DATA_SRC) + "/tiles/" + std::to_string(n) + ".png");
        for (std::uint8_t p : image.pixels) EXPECT_NE(p, 1) << "tile " << n;
    }
}

}  // namespace
