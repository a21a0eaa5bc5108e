#include "app/window_program.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "os/os.h"
#include "run/run_files.h"

#ifndef ZD_WINDOW_FROM_BIN
#define ZD_WINDOW_FROM_BIN "../libexec/zeltrona"
#endif

constexpr const char* kWindowProgram = "zeltrona-window";

int exec_window_program(char** argv, const std::string& dataDir) {
    std::vector<std::string> args;
    for (char** a = argv; *a; ++a) args.push_back(*a);
    // The window's program finds no data beside itself, installed apart.
    if (!dataDir.empty()) {
        args.push_back("--data");
        args.push_back(dataDir);
    }
    // Beside this one in a build, in its own folder when installed.
    const std::string folder = os::program_folder();
    std::string tried;
    int error = 0;
    for (const std::string& path : {folder + kWindowProgram, folder + ZD_WINDOW_FROM_BIN "/" + kWindowProgram}) {
        const int why = os::exec_program(path, args);
        if (error == 0 || error == ENOENT) {  // the one that is there says why
            tried = path;
            error = why;
        }
    }
    std::fprintf(stderr, "zeltrona: cannot start the window's program %s: %s\n", shown(tried, kShownPath).c_str(),
                 os::error_text(error).c_str());
    return 2;
}
