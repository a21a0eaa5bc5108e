#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char* const kUsage =
    "usage: zeltrona [options]\n"
    "Plays the game on the data files of the current folder.\n"
    "  --data DIR          read the game's files from DIR\n"
    "  --fps N             frames per second (default 70)\n"
    "  --scale N           open the window N times the 320x240 picture\n"
    "  --fullscreen        start in fullscreen (Alt+Enter toggles)\n"
    "  --square-pixels     show square pixels instead of the 4:3 picture\n"
    "  --mute              no sound, same timing\n"
    "  --pause-unfocused   hold the game while the window is not focused\n"
    "  --replay FILE       play a key script in real time\n"
    "  --record FILE       write the keys of this game as a key script\n"
    "  --check [DIR]       check the level in DIR (default the data folder) and exit\n"
    "  --headless          run without window or sound, in virtual time:\n"
    "    --keys FILE         key script to play\n"
    "    --frames N          stop after N frames (default 1000)\n"
    "    --trace FILE        write the state after every frame (JSON Lines)\n"
    "    --tones FILE        write every tone: FRAME FREQUENCY TICKS\n"
    "    --screens DIR       write screens as PGM files into DIR ...\n"
    "    --screen-at LIST    ... after each frame of the comma-separated LIST\n"
    "  --help              this text\n"
    "  --version           the version\n";

namespace {

bool parse_number(const char* text, long low, long high, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end || errno || v < low || v > high) return false;
    out = v;
    return true;
}

}  // namespace

Options parse_options(int argc, char** argv) {
    Options o;
    bool headlessOnly = false;
    for (int i = 1; i < argc && o.error.empty(); ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                o.error = a + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](long low, long high, long& out) {
            const char* v = value();
            if (v && !parse_number(v, low, high, out))
                o.error = a + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        };
        long n = 0;
        if (a == "--data") { if (const char* v = value()) o.dataDir = v; }
        else if (a == "--headless") o.headless = true;
        else if (a == "--keys") { headlessOnly = true; if (const char* v = value()) o.run.keys = v; }
        else if (a == "--frames") { headlessOnly = true; number(0, 1000000000, o.run.frames); }
        else if (a == "--trace") { headlessOnly = true; if (const char* v = value()) o.run.trace = v; }
        else if (a == "--tones") { headlessOnly = true; if (const char* v = value()) o.run.tones = v; }
        else if (a == "--screens") { headlessOnly = true; if (const char* v = value()) o.run.screens = v; }
        else if (a == "--screen-at") {
            headlessOnly = true;
            const char* v = value();
            if (!v) break;
            std::string list = v;
            std::size_t start = 0;
            while (o.error.empty()) {
                const std::size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                long frame = 0;
                if (!parse_number(item.c_str(), 0, 1000000000, frame)) o.error = "--screen-at: \"" + item + "\" is not a frame number";
                else o.run.screenAt.push_back(frame);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        else if (a == "--fps") { number(1, 1000, n); o.fps = static_cast<int>(n); }
        else if (a == "--scale") { number(1, 16, n); o.scale = static_cast<int>(n); }
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--mute") o.mute = true;
        else if (a == "--square-pixels") o.squarePixels = true;
        else if (a == "--pause-unfocused") o.pauseUnfocused = true;
        else if (a == "--replay") { if (const char* v = value()) o.replay = v; }
        else if (a == "--record") { if (const char* v = value()) o.record = v; }
        else if (a == "--check") {
            o.check = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') o.checkDir = argv[++i];
        }
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else o.error = "unknown option " + a;
    }
    if (o.error.empty() && headlessOnly && !o.headless) o.error = "--keys, --frames, --trace, --tones and --screens go with --headless";
    if (o.error.empty() && !o.run.screenAt.empty() && o.run.screens.empty()) o.error = "--screen-at needs --screens DIR";
    if (o.error.empty() && !o.replay.empty() && !o.record.empty()) o.error = "--replay and --record cannot be used together";
    return o;
}
