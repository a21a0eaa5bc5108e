/*
 * Gives the fuzz targets one scratch folder per process, along with file writing, a reset and a
 * way to report findings. The first InScratch makes the folder and later ones reuse it; each one
 * keeps a descriptor of the folder it came from and returns through it when destroyed. Files are
 * written relative to the current folder, so fuzz_write needs a live InScratch to land there.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include "run/run_state.h"
#include "platform/host.h"

namespace {
std::string scratch;

void remove_scratch() {
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    std::error_code ignored;
    // The error_code form does not throw on a filesystem error, which in an exit handler would
    // terminate the process.
    std::filesystem::remove_all(scratch, ignored);
}

void make_scratch() {
    if (!scratch.empty()) return;
    // Memory-backed when there is one: every input writes its files anew.
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    if (const char* t = std::getenv("TMPDIR")) base = t;
    std::string pattern = std::string(base) + "/zd-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("zd fuzz: mkdtemp");
        std::abort();
    }
    scratch = pattern;
    std::atexit(remove_scratch);
}
}  // namespace

InScratch::InScratch() : previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
    make_scratch();
    if (previous_ < 0 || ::chdir(scratch.c_str()) != 0) {
        std::perror("zd fuzz: entering the scratch folder");
        std::abort();
    }
}

InScratch::~InScratch() {
    if (::fchdir(previous_) != 0) std::abort();
    ::close(previous_);
}

void fuzz_write(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    // Buffered bytes may fail only when flushed, so the close is checked too.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(name);
        std::abort();
    }
}

void fuzz_fresh_run(bool forgetPictures) {
    reset_run(forgetPictures);
    use_virtual_host();
}

void fuzz_finding(const char* why) {
    std::fprintf(stderr, "zd fuzz finding: %s\n", why);
    std::abort();
}
