// Reading files with care, and making folders.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/posix.h"
#include "os/system.h"

namespace os {

using namespace posix;

// Opens regular files for reading, giving a reason for each refusal, and makes or checks folders.
// open_for_reading asks stat about the path before opening it, then asks again about the
// descriptor, because the path may name something else by then. The folder functions return 0 or
// an errno value, and the umask set by make_new_files_private also narrows the folders made
// afterwards.
std::FILE* open_for_reading(const std::string& path, OpenFailure& why) {
    why = OpenFailure{};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        why.error = errno;
        const std::size_t slash = path.rfind('/');
        if (why.error == ENOENT && slash != std::string::npos && slash > 0) {
            // Missing file, or missing folder on the way to it?
            struct stat folder {};
            // For "a/b/c.txt" this tests "a/b"; a regular file standing there counts as a missing
            // folder too.
            why.folderMissing = ::stat(path.substr(0, slash).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode);
        }
        return nullptr;
    }
    why.kind = kind_of_mode(info.st_mode);
    if (why.kind != Kind::File) {
        why.error = why.kind == Kind::Folder ? EISDIR : kNotAFile;
        return nullptr;
    }
    // Not waiting for a writer, in case a pipe took the file's place since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why.error = errno;
        return nullptr;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why.kind = kind_of_mode(info.st_mode);
        why.error = kNotAFile;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        why.error = errno;
        ::close(fd);
    }
    return file;
}

namespace system {

std::uint64_t size_of(std::FILE* file) {
    struct stat info {};
    return ::fstat(::fileno(file), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace system

int make_folder(const std::string& path, bool own) {
    // An entry already there counts as done, so make_folders_to can run over a path that partly
    // exists.
    if (::mkdir(path.c_str(), own ? 0700 : 0777) == 0 || errno == EEXIST) return 0;
    return errno;
}

void make_new_files_private() { ::umask(077); }

int make_folders_to(const std::string& path) {
    // Starting at 1 skips a leading slash. "/a/b/c" makes "/a" and "/a/b"; "c" has no slash after
    // it and is not made.
    for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        if (const int error = make_folder(path.substr(0, at), true)) return error;
    return 0;
}

int check_writable_folder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    // Making an entry in a folder takes search permission as well as write permission.
    if (::access(path.c_str(), W_OK | X_OK) != 0) return errno;
    return 0;
}

}  // namespace os
