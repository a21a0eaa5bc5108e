/*
 * Gives a test its own temporary folder that goes away with the object; ScratchDir also makes it
 * the current folder and returns to the previous one at the end.
 */
#include "tests/support/scratch.h"

#include <filesystem>
#include <stdexcept>

#include "os/os.h"
#include "run/level_files.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

Scratch::Scratch() : dir_(os::make_scratch_folder("zd-test")) {
    if (dir_.empty()) throw std::runtime_error("no scratch folder");
}

Scratch::~Scratch() {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    // A test may have taken its permissions away.
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
}

void Scratch::write(const std::string& name, const std::string& bytes) const { zd::write_file(path(name), bytes); }

std::string Scratch::read(const std::string& name) const { return zd::read_file(path(name)); }

ScratchDir::ScratchDir() : previous_(fs::current_path().string()) { fs::current_path(dir()); }

// Runs before ~Scratch, so text files 1 and 2 are closed and the folder is left before it is
// deleted.
ScratchDir::~ScratchDir() {
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    fs::current_path(previous_);
}
