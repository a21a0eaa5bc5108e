// zdtool: the level designer's tools for the game's data files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/zdtool/art.h"
#include "tools/zdtool/desktop_art.h"
#include "run/level_check.h"
#include "run/level_files.h"
#include "run/session.h"
#include "tools/zdtool/level_map.h"
#include "tools/zdtool/pictures.h"
#include "tools/zdtool/png_io.h"
#include "tools/zdtool/pack_tool.h"
#include "tools/zdtool/palette_export.h"
#include "tools/zdtool/solve.h"
#include "tools/zdtool/tiled.h"

namespace {

// Shown for help, for an unknown command and after any std::invalid_argument; a new command in run
// needs its line here too.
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
    "  screenshot PGM PNG     a headless screen as the window shows it, 1600x1200\n"
    "  icon SPRITE SIZE PNG   the application icon from a sprite (PNG or .spr), SIZE square\n"
    "  ico ICO PNG...         a Windows icon file from square PNGs of 1 to 256 pixels (as icon makes)\n"
    "  check [DIR]            report what would make the level in DIR misbehave\n"
    "  solve DIR KEYS [FRAMES] search key presses that win the level in DIR\n"
    "  pack check PACK [FRAMES] every level of a pack (folder or .zip) through the check and\n"
    "                         the solver, FRAMES a prize at most (default 20000), and its manifest\n"
    "  pack build DIR ZIP     the pack in DIR as one zip that every host reads\n"
    "  tiled install [DIR]    install the Tiled extension that opens and saves the game's level,\n"
    "                         into DIR or Tiled's extensions folder\n"
    "  tiled open DIR         the level in DIR as the extension reads it\n"
    "  tiled save DIR         a level from the extension (standard input), checked, into DIR\n";

// Only a note on the error stream: the conversion goes on, since the files store indices and not
// colours.
void warn_palette(const zd::IndexedImage& image, const std::string& path) {
    if (const int n = zd::palette_mismatches(image))
        std::cerr << "zdtool: note: " << path << " uses " << n
                  << " colours that differ from the game palette; the indices are used as they are\n";
}

// The headless run's screens hold palette indices; this shows them in the
// game palette as it stands at start-up.
void write_screen(const std::string& pgmPath, const std::string& pngPath, int scale) {
    const std::string bytes = zd::read_file(pgmPath);
    const std::string_view header = kScreenPgmHeader;
    // After the header come 64000 bytes, one palette index for each pixel of a 320 by 200 screen.
    // A longer file is accepted, a shorter one is not.
    if (bytes.compare(0, header.size(), header) != 0 || bytes.size() < header.size() + 64000)
        throw std::runtime_error(pgmPath + ": not a screen of the headless run");
    if (scale < 1 || scale > 8) throw std::invalid_argument("the enlargement is 1 to 8");
    // The same factor both ways keeps the pixels square, unlike the screenshot command, which
    // stretches them to the window's shape.
    zd::write_png(pngPath, zd::screen_to_image(bytes, scale, scale));
}

// The extension runs this very program, wherever it was started from.
std::string own_path(const char* argv0) {
    // On Linux this link names the running program even when it was found through PATH. Where it
    // cannot be read, the error code form gives an empty path instead of throwing, and argv[0] is
    // resolved against the current folder.
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.empty() ? std::filesystem::absolute(argv0) : self).string();
}

// argc counts the program name and `tiled` as well, so `tiled open DIR` has 4. A missing or
// unknown action, or a wrong count, ends in the exception at the bottom.
int run_tiled(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[2] : "";
    if (what == "install" && argc <= 4) {
        const std::string dir = argc == 4 ? argv[3] : zd::tiled_extensions_dir();
        std::cout << "zdtool: Tiled's extension is " << zd::install_tiled_extension(dir, own_path(argv[0]))
                  << "; Tiled opens 1.pln files with it\n";
    } else if (what == "open" && argc == 4) {
        // Standard output carries the level itself here, so no other message may be printed to it.
        std::cout << zd::level_for_tiled(argv[3], zd::tiled_pictures_dir());
    } else if (what == "save" && argc == 4) {
        // Standard input is read to its end before saving starts, so the level is handed over in
        // one piece.
        const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        zd::save_from_tiled(argv[3], input, std::cout);
    } else {
        throw std::invalid_argument("tiled takes install [DIR], open DIR or save DIR");
    }
    return 0;
}

// Runs one command and returns the exit status: 0 for success, 2 for a call that names no known
// command, or the status of the check, pack and solve tools. Other failures leave as exceptions,
// which main turns into a status.
int run(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
        std::cout << kUsage;
        // Asking for help succeeds; giving no command prints the same text but counts as a
        // mistake.
        return argc < 2 ? 2 : 0;
    }
    const std::string cmd = argv[1];
    // The 2 stands for the program name and the command: `map2level MAP DIR` needs 2 and has an
    // argc of 4.
    auto need = [&](int n) {
        if (argc != n + 2) throw std::invalid_argument(cmd + " takes " + std::to_string(n) + " arguments");
    };
    if (cmd == "map2level") {
        need(2);
        // The map is parsed in full before writing starts, so an error in it leaves the level in
        // the folder as it was. The other conversions nest their calls for the same effect.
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
        zd::write_palette(argv[2], argv[3]);
    } else if (cmd == "grid2png") {
        need(2);
        zd::write_png(argv[3], zd::parse_grid(zd::read_file(argv[2])));
    } else if (cmd == "tune") {
        need(2);
        zd::write_file(argv[3], zd::format_sng(zd::parse_tune(zd::read_file(argv[2]))));
    } else if (cmd == "screen2png") {
        if (argc != 4 && argc != 5) throw std::invalid_argument("screen2png takes PGM PNG [N]");
        // A number that does not parse makes std::stoi throw std::invalid_argument, so the user
        // sees the usage text, as for a wrong count.
        write_screen(argv[2], argv[3], argc == 5 ? std::stoi(argv[4]) : 1);
    } else if (cmd == "screenshot") {
        need(2);
        zd::write_png(argv[3], zd::make_screenshot(zd::read_file(argv[2])));
    } else if (cmd == "icon") {
        need(3);
        const std::string sprite = argv[2];
        // The ending decides how the sprite is read. The test is case-sensitive, and any other
        // name is read as a PNG.
        const bool spr = sprite.size() > 4 && sprite.compare(sprite.size() - 4, 4, ".spr") == 0;
        zd::write_png(argv[4], zd::make_icon(spr ? zd::spr_to_image(zd::read_file(sprite)) : zd::read_png(sprite),
                                             std::stoi(argv[3])));
    } else if (cmd == "ico") {
        if (argc < 4) throw std::invalid_argument("ico takes ICO PNG...");
        std::vector<zd::IndexedImage> images;
        // The output comes first on the command line so that any number of pictures can follow;
        // they enter the icon file in the order given.
        for (int i = 3; i < argc; ++i) images.push_back(zd::read_png(argv[i]));
        zd::write_file(argv[2], zd::make_ico(images));
    } else if (cmd == "check") {
        if (argc > 3) throw std::invalid_argument("check takes at most one folder");
        // The result of the check becomes the exit status, so scripts can test it. Without a
        // folder the current one is checked.
        return zd::check_level(argc == 3 ? argv[2] : ".", std::cout);
    } else if (cmd == "pack") {
        const std::string what = argc > 2 ? argv[2] : "";
        // The default of 20000 frames is the one solve uses below; the usage text states it, so
        // change them together.
        if (what == "check" && (argc == 4 || argc == 5))
            return zd::check_pack_tool(argv[3], argc == 5 ? std::stoi(argv[4]) : 20000, std::cout, std::cerr);
        if (what == "build" && argc == 5) return zd::build_pack(argv[3], argv[4], std::cout, std::cerr);
        throw std::invalid_argument("pack takes check PACK [FRAMES] or build DIR ZIP");
    } else if (cmd == "tiled") {
        return run_tiled(argc, argv);
    } else if (cmd == "solve") {
        if (argc != 4 && argc != 5) throw std::invalid_argument("solve takes DIR KEYS [FRAMES]");
        // The search log goes to the error stream.
        return zd::solve_level(data_in_folder(argv[2]), argv[3], argc == 5 ? std::stoi(argv[4]) : 20000, std::cerr);
    } else {
        std::cerr << "zdtool: unknown command " << cmd << "\n" << kUsage;
        return 2;
    }
    return 0;
}

}  // namespace

// The order of the handlers matters: std::invalid_argument is itself a std::exception, so the
// general handler placed first would swallow it. Wrong arguments give the usage text and status 2,
// including sizes refused inside make_icon or make_ico. Failures such as a bad line in a map give
// only the message and status 1.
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
