/*
 * Gives a tools test a temporary folder under /tmp, deleted with the object, and reads and writes
 * files in it by name.
 */
#include "tests/tools/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tools/zdtool/level_files.h"

Scratch::Scratch() {
    // mkdtemp writes the real name over the X's, so this must be an array, not a pointer to a
    // literal.
    char name[] = "/tmp/zd-tools-test-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("no scratch folder");
    dir_ = name;
}

Scratch::~Scratch() { std::filesystem::remove_all(dir_); }

void Scratch::write(const std::string& name, const std::string& bytes) const { zd::write_file(path(name), bytes); }

std::string Scratch::read(const std::string& name) const { return zd::read_file(path(name)); }
