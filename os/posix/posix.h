// What the POSIX files of the OS room share, and nobody else sees.
#pragma once

#include <sys/stat.h>

#include <string>

#include "os/os.h"

namespace os::posix {

// /dev/stdout and its kin name a descriptor already open; -1 for any other path.
int named_descriptor(const std::string& path);

// A folder to open files relative to, however deep: a path the system
// finds too long is walked a folder at a time. -1 with errno.
int open_folder(int base, const std::string& path);

// Where `path` leads: the folder holding the last entry, links followed
// to their end (a dangling one too), and that entry's name.
struct Located {
    int folder = -1;  // owned by the caller once found
    std::string name;
    bool exists = false;
    struct stat info {};
    int error = 0;
};
Located locate(const std::string& path);

Kind kind_of_mode(mode_t mode);
FileId id_of(const struct stat& info);

// openat that a stop signal interrupts even where calls restart: a pipe's
// open waits for its other end.
int open_giving_way(int folder, const char* name, int flags);

}  // namespace os::posix
