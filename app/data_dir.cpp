#include "app/data_dir.h"

#include <climits>
#include <unistd.h>

#ifndef ZD_DATA_FROM_BIN
#define ZD_DATA_FROM_BIN "../share/zeltrona"
#endif

namespace {

bool holds_level(const std::string& dir) { return ::access((dir + "1.pln").c_str(), F_OK) == 0; }

}  // namespace

std::string program_folder() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string path(self, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string installed_data_dir() {
    // Relative to the program, so a package, a prefix or a moved tree all work.
    const std::string folder = program_folder();
    return folder.empty() ? "" : folder + ZD_DATA_FROM_BIN;
}

std::string default_data_dir() {
    if (holds_level("")) return "";
    const std::string installed = installed_data_dir();
    if (!installed.empty() && holds_level(installed + "/")) return installed;
    return "";
}
