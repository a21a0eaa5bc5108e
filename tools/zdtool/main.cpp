// zdtool: the level designer's tools for the game's data files.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/zdtool/art.h"
#include "tools/zdtool/level_check.h"
#include "tools/zdtool/level_files.h"
#include "tools/zdtool/level_map.h"
#include "tools/zdtool/pictures.h"
#include "tools/zdtool/png_io.h"
#include "tools/zdtool/solve.h"

namespace {

const char* kUsage =
    "usage: zdtool COMMAND ARGUMENTS\n"
    "  map2level MAP DIR      text map -> DIR/1.pln and DIR/1.obj\n"
    "  level2map DIR MAP      DIR/1.pln and DIR/1.obj -> text map\n"
    "  png2grd PNG GRD        indexed PNG in the game palette -> tile image file\n"
    "  grd2png GRD PNG        tile image file -> indexed PNG\n"
    "  png2spr PNG SPR        21x21 indexed PNG (index 0 or the see-through index is clear) -> sprite file\n"
    "  spr2png SPR PNG        sprite file -> indexed PNG, index 0 see-through\n"
    "  palette PNG GPL        the game palette as a swatch picture and a GIMP palette\n"
    "  grid2png GRID PNG      a picture drawn as a character grid -> indexed PNG\n"
    "  tune SOURCE SNG        note names -> the title tune file\n"
    "  screen2png PGM PNG [N] a screen written by the headless run -> PNG, N times enlarged\n"
    "  check [DIR]            report what would make the level in DIR misbehave\n"
    "  solve DIR KEYS [FRAMES] search key presses that win the level in DIR\n";

void warn_palette(const zd::IndexedImage& image, const std::string& path) {
    if (const int n = zd::palette_mismatches(image))
        std::cerr << "zdtool: note: " << path << " uses " << n
                  << " colours that differ from the game palette; the indices are used as they are\n";
}

void write_palette(const std::string& pngPath, const std::string& gplPath) {
    const std::vector<zd::Rgb> colours = zd::game_palette();
    const std::vector<zd::Rgb> six = zd::game_palette_6bit();
    // Nine columns: one ramp per row, darkest at the left, after a row of the
    // five fixed entries; the unchanged blacks 248..255 close it.
    zd::IndexedImage swatch;
    constexpr int kSide = 16;
    swatch.width = 9 * kSide;
    swatch.height = 29 * kSide;
    swatch.palette = colours;
    swatch.pixels.assign(static_cast<std::size_t>(swatch.width) * swatch.height, 0);
    for (int i = 0; i < 256; ++i) {
        const int row = i < 5 ? 0 : i < 248 ? 1 + (i - 5) / 9 : 28;
        const int col = i < 5 ? i : i < 248 ? (i - 5) % 9 : i - 248;
        for (int y = 0; y < kSide - 1; ++y)
            for (int x = 0; x < kSide - 1; ++x)
                swatch.at(col * kSide + x, row * kSide + y) = static_cast<std::uint8_t>(i);
    }
    // The gaps between swatches are a middle grey so that the blacks stand apart.
    for (int y = 0; y < swatch.height; ++y)
        for (int x = 0; x < swatch.width; ++x)
            if (x % kSide == kSide - 1 || y % kSide == kSide - 1) swatch.at(x, y) = 126;
    zd::write_png(pngPath, swatch);

    std::string gpl = "GIMP Palette\nName: zeltrona drubis\nColumns: 9\n#\n";
    for (int i = 0; i < 256; ++i) {
        std::string role;
        if (i == 0) role = "black of the cleared screen";
        else if (i == 1) role = "white (stars)";
        else if (i == 2) role = "black of empty cells (stars show on it)";
        else if (i == 3) role = "pulsing cyan (shown at its start)";
        else if (i == 4) role = "black text colour";
        else if (i <= 247) {
            const int r = (i - 5) / 9, d = (i - 5) % 9 + 1;
            role = "ramp " + std::to_string(r) + " (red " + std::to_string(r % 3) + ", green " +
                   std::to_string(r / 3 % 3) + ", blue " + std::to_string(r / 9) + ") shade " + std::to_string(d);
        } else role = "black";
        char line[160];
        std::snprintf(line, sizeof line, "%3d %3d %3d\t%d %s (%d %d %d of 63)\n", colours[i][0], colours[i][1],
                      colours[i][2], i, role.c_str(), six[i][0], six[i][1], six[i][2]);
        gpl += line;
    }
    zd::write_file(gplPath, gpl);
}

// The headless run's screens hold palette indices; this shows them in the
// game palette as it stands at start-up.
void write_screen(const std::string& pgmPath, const std::string& pngPath, int scale) {
    const std::string bytes = zd::read_file(pgmPath);
    const std::string header = "P5\n320 200\n255\n";
    if (bytes.compare(0, header.size(), header) != 0 || bytes.size() < header.size() + 64000)
        throw std::runtime_error(pgmPath + ": not a screen of the headless run");
    if (scale < 1 || scale > 8) throw std::invalid_argument("the enlargement is 1 to 8");
    zd::IndexedImage image;
    image.width = 320 * scale;
    image.height = 200 * scale;
    image.palette = zd::game_palette();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) = static_cast<std::uint8_t>(bytes[header.size() + (y / scale) * 320 + x / scale]);
    zd::write_png(pngPath, image);
}

int run(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
        std::cout << kUsage;
        return argc < 2 ? 2 : 0;
    }
    const std::string cmd = argv[1];
    auto need = [&](int n) {
        if (argc != n + 2) throw std::invalid_argument(cmd + " takes " + std::to_string(n) + " arguments");
    };
    if (cmd == "map2level") {
        need(2);
        zd::write_level_files(zd::parse_level_map(zd::read_file(argv[2])), argv[3]);
    } else if (cmd == "level2map") {
        need(2);
        zd::write_file(argv[3], zd::format_level_map(zd::read_level_files(argv[2])));
    } else if (cmd == "png2grd") {
        need(2);
        const zd::IndexedImage image = zd::read_png(argv[2]);
        warn_palette(image, argv[2]);
        zd::write_file(argv[3], zd::image_to_grd(image));
    } else if (cmd == "grd2png") {
        need(2);
        zd::write_png(argv[3], zd::grd_to_image(zd::read_file(argv[2])));
    } else if (cmd == "png2spr") {
        need(2);
        const zd::IndexedImage image = zd::read_png(argv[2]);
        warn_palette(image, argv[2]);
        zd::write_file(argv[3], zd::image_to_spr(image));
    } else if (cmd == "spr2png") {
        need(2);
        zd::write_png(argv[3], zd::spr_to_image(zd::read_file(argv[2])));
    } else if (cmd == "palette") {
        need(2);
        write_palette(argv[2], argv[3]);
    } else if (cmd == "grid2png") {
        need(2);
        zd::write_png(argv[3], zd::parse_grid(zd::read_file(argv[2])));
    } else if (cmd == "tune") {
        need(2);
        zd::write_file(argv[3], zd::format_sng(zd::parse_tune(zd::read_file(argv[2]))));
    } else if (cmd == "screen2png") {
        if (argc != 4 && argc != 5) throw std::invalid_argument("screen2png takes PGM PNG [N]");
        write_screen(argv[2], argv[3], argc == 5 ? std::stoi(argv[4]) : 1);
    } else if (cmd == "check") {
        if (argc > 3) throw std::invalid_argument("check takes at most one folder");
        return zd::check_level(argc == 3 ? argv[2] : ".", std::cout);
    } else if (cmd == "solve") {
        if (argc != 4 && argc != 5) throw std::invalid_argument("solve takes DIR KEYS [FRAMES]");
        return zd::solve_level(argv[2], argv[3], argc == 5 ? std::stoi(argv[4]) : 20000, std::cerr);
    } else {
        std::cerr << "zdtool: unknown command " << cmd << "\n" << kUsage;
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "zdtool: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zdtool: " << e.what() << "\n";
        return 1;
    }
}
