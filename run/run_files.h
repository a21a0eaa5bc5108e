// The files a run writes, and the text of files shown in messages.
//
// An output that is a regular file (or none yet) is written to a file
// without a name in its own folder and takes the old one's place when the
// run ends, so an existing file is only ever replaced by a whole new one.
// Any other output (/dev/stdout, a pipe, /dev/null) is written straight through.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "os/os.h"

struct OutputFile {
    std::string path;  // as the user gave it
    std::FILE* file = nullptr;
    os::Replacement* replacement = nullptr;  // null when written straight through
    int error = 0;  // the first failure's reason; 0 while all is well
    bool durable = false;  // on the disk before it takes the old one's place, and that too
};

// Opens `path` for writing. False, with out.error, when it cannot be.
bool open_output(OutputFile& out, const std::string& path);
// Closes it and puts a regular file in place; false, with out.error,
// when anything failed, and then the old file stays as it was.
bool commit_output(OutputFile& out);
// Closes it and drops the new file: nothing is replaced.
void abandon_output(OutputFile& out);
// Writes a whole file the same way, at once; a durable one (the player's
// saves and settings) survives a crash or a power cut as the old or the new.
bool write_whole_file(const std::string& path, const void* bytes, std::size_t size, int& error,
                      bool durable = false);

// The most a file the program reads whole may be, unless it says less.
constexpr std::size_t kFileMaxBytes = 16u << 20;
// A regular file's bytes, at most `limit` of them; false when it is not
// there, not a regular file (refused before any open that could wait),
// longer, or unreadable. os::read_file tells which.
bool read_whole_file(const std::string& path, std::string& bytes, std::size_t limit = kFileMaxBytes);

// "longer than 1 MiB", "a named pipe, not a file", "Permission denied":
// why a read was refused, for a message.
std::string read_refusal(const os::Read& r, std::size_t limit);

// Text from a file or the command line as a message shows it: control
// characters and broken UTF-8 escaped (\x1b), cut to about `limit`
// characters with "..." after.
std::string shown(const std::string& text, std::size_t limit = 60);
constexpr std::size_t kShownPath = 200;
