// The files a run writes, and the text of files shown in messages.
//
// An output that is a regular file (or none yet) is written under a
// temporary name in its own folder and renamed into place when the run
// ends, so an existing file is only ever replaced by a whole new one. Any
// other output (/dev/stdout, a pipe, /dev/null) is written straight through.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct OutputFile {
    std::string path;    // as the user gave it
    std::string target;  // the file the rename replaces; "" when written straight through
    std::string temp;    // the temporary name while it is open
    std::FILE* file = nullptr;
    int error = 0;  // errno of the first failure; 0 while all is well
    bool durable = false;  // on the disk before the rename, and the rename too
};

// True when `path` is written straight through: /dev/stdout and its kin,
// a pipe, a device.
bool written_straight(const std::string& path);
// Opens `path` for writing. False, with out.error, when it cannot be.
bool open_output(OutputFile& out, const std::string& path);
// Closes it and renames a regular file into place; false, with out.error,
// when anything failed, and then the old file stays as it was.
bool commit_output(OutputFile& out);
// Closes it and removes the temporary name: nothing is replaced.
void abandon_output(OutputFile& out);
// Writes a whole file the same way, at once; a durable one (the player's
// saves and settings) survives a crash or a power cut as the old or the new.
bool write_whole_file(const std::string& path, const void* bytes, std::size_t size, int& error,
                      bool durable = false);
// The whole file into `bytes`; false when it cannot be opened.
bool read_whole_file(const std::string& path, std::string& bytes);

// Where a path leads once links and dots are resolved, for telling two
// names of one file apart; a file not there yet resolves by its folder.
std::string resolved_path(const std::string& path);
// Device and inode of the file a path leads to; false when there is none.
struct FileId {
    unsigned long long device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
};
bool file_id(const std::string& path, FileId& id);

// Text from a file or the command line as a message shows it: control
// characters and broken UTF-8 escaped (\x1b), cut to about `limit`
// characters with "..." after.
std::string shown(const std::string& text, std::size_t limit = 60);
constexpr std::size_t kShownPath = 200;
