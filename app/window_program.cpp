#include "app/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/data_dir.h"
#include "run/run_files.h"

#ifndef ZD_WINDOW_FROM_BIN
#define ZD_WINDOW_FROM_BIN "../libexec/zeltrona"
#endif

constexpr const char* kWindowProgram = "zeltrona-window";

int exec_window_program(char** argv, const std::string& dataDir) {
    std::vector<char*> args;
    for (char** a = argv; *a; ++a) args.push_back(*a);
    // The window's program finds no data beside itself, installed apart.
    std::string dataOption = "--data", dataValue = dataDir;
    if (!dataDir.empty()) {
        args.push_back(dataOption.data());
        args.push_back(dataValue.data());
    }
    args.push_back(nullptr);
    // Beside this one in a build, in its own folder when installed.
    const std::string folder = program_folder();
    std::string tried;
    int error = 0;
    for (const std::string& path : {folder + kWindowProgram, folder + ZD_WINDOW_FROM_BIN "/" + kWindowProgram}) {
        ::execv(path.c_str(), args.data());
        if (error == 0 || error == ENOENT) {  // the one that is there says why
            tried = path;
            error = errno;
        }
    }
    std::fprintf(stderr, "zeltrona: cannot start the window's program %s: %s\n", shown(tried, kShownPath).c_str(),
                 std::strerror(error));
    return 2;
}
