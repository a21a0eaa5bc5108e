// The host's command line. The game itself reads none.
#pragma once

#include <string>

#include "app/headless.h"

struct Options {
    std::string dataDir;
    bool headless = false;
    HeadlessOptions run;  // with --headless
    int fps = 70;
    int scale = 0;
    bool fullscreen = false;
    bool mute = false;
    bool squarePixels = false;
    bool pauseUnfocused = false;
    std::string replay;
    std::string record;
    bool check = false;
    std::string checkDir;
    bool help = false;
    bool version = false;
    std::string error;  // a bad command line
};

Options parse_options(int argc, char** argv);
extern const char* const kUsage;
