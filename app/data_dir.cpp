#include "app/data_dir.h"

#include "os/os.h"
#include "platform/game_file_names.h"
#include "run/pack.h"

#ifndef ZD_DATA_FROM_BIN
#define ZD_DATA_FROM_BIN "../share/zeltrona"
#endif

namespace {

bool holds_level(const std::string& dir) {
    return os::kind_of(os::join_path(dir, kLevelTileFile)) != os::Kind::Missing ||
           os::kind_of(os::join_path(dir, kManifestName)) != os::Kind::Missing;
}

}  // namespace

std::string installed_data_dir() {
    // Relative to the program, so a package, a prefix or a moved tree all work.
    const std::string folder = os::program_folder();
    return folder.empty() ? "" : folder + ZD_DATA_FROM_BIN;
}

std::string default_data_dir() {
    if (holds_level("")) return "";
    const std::string installed = installed_data_dir();
    if (!installed.empty() && holds_level(installed)) return installed;
    return "";
}
