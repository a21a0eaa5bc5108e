// What every fuzz target shares: a private folder for the files the game
// reads by name, and a fresh run per input. FatalError and ProgramExit are
// the game's designed ways to stop, so they are not findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// The current folder is this process's own for as long as one of these
// lives; libFuzzer's own paths stay relative to where it was started.
class InScratch {
  public:
    InScratch();
    ~InScratch();
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

  private:
    int previous_;
};
void fuzz_write(const char* name, const std::string& bytes);
// Machine and game back to program start on the virtual host.
void fuzz_fresh_run(bool forgetPictures = true);
// A finding that no sanitizer would see: print why and abort.
[[noreturn]] void fuzz_finding(const char* why);

template <typename F>
void run_expecting_any_end(F body) {
    try {
        body();
    } catch (const FatalError&) {
    } catch (const ProgramExit&) {
    }
}

inline std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The first N bytes steer the target (zero where the input is shorter); the
// rest is the file. Returns the file.
template <std::size_t N>
std::string split_control(const std::uint8_t* data, std::size_t size, std::uint8_t (&control)[N]) {
    const std::size_t n = size < N ? size : N;
    for (std::size_t i = 0; i < N; ++i) control[i] = i < n ? data[i] : 0;
    return as_text(data + n, size - n);
}
