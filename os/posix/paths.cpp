// Finding files: kinds, identities, and where a write lands.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/posix/posix.h"

namespace os {
namespace posix {

#ifdef O_PATH
// Works out what a path leads to and where a write to it would land. locate opens the folder of
// the last entry and follows links one by one, swapping the open folder for that of each target.
// place_of turns the result into identities that can be compared and closes the folder; it asks
// named_descriptor first, because such paths stand for a descriptor already open. kind_of, file_id
// and file_stamp leave the following of links to stat.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Opened this way, a folder must be readable, not just searchable.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
// The 41st link in a row gives ELOOP, which also ends a circle of links.
constexpr int kMostLinks = 40;

int named_descriptor(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        // Six digits at most, so the number built below cannot overflow an int. "/dev/fd/12" gives
        // 12.
        if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 6) continue;
        int fd = 0;
        for (std::size_t i = n; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

int open_folder(int base, const std::string& path) {
    const std::string where = path.empty() ? "." : path;
    const int fd = ::openat(base, where.c_str(), kFolderFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    // The walk closes each folder as it leaves it, so it begins with a descriptor of its own and
    // base stays open for the caller.
    int at = where[0] == '/' ? ::open("/", kFolderFlags)
             : base == AT_FDCWD ? ::open(".", kFolderFlags)
                                : ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    for (std::size_t from = 0; at >= 0 && from < where.size();) {
        std::size_t to = where.find('/', from);
        if (to == std::string::npos) to = where.size();
        // Empty parts are skipped: "a//b" opens "a", then "b".
        if (to > from) {
            const int next = ::openat(at, where.substr(from, to - from).c_str(), kFolderFlags);
            // close may change errno, and the caller needs the one openat left.
            const int why = errno;
            ::close(at);
            errno = why;
            at = next;
        }
        from = to + 1;
    }
    return at;
}

namespace {

// "a/b" gives "a" and "b", "/b" gives "/" and "b", "b" gives "." and "b", and "a/" gives "a" and
// an empty name.
void split(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.assign(1, '.');
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool names_a_folder(const std::string& name) { return name.empty() || name == "." || name == ".."; }

}  // namespace

// The folder may be open even when error is set, so callers must close it whenever it is not
// negative.
Located locate(const std::string& path) {
    Located at;
    std::string folder;
    split(path, folder, at.name);
    at.folder = open_folder(AT_FDCWD, folder);
    if (at.folder < 0) {
        at.error = errno;
        return at;
    }
    for (int links = 0;; ++links) {
        if (names_a_folder(at.name)) {
            at.exists = ::fstatat(at.folder, ".", &at.info, 0) == 0;
            if (!at.exists) at.error = errno;
            return at;
        }
        if (::fstatat(at.folder, at.name.c_str(), &at.info, AT_SYMLINK_NOFOLLOW) != 0) {
            // A missing entry is no error: exists stays false, while folder and name say where the
            // file could be made.
            if (errno != ENOENT) at.error = errno;
            return at;
        }
        if (!S_ISLNK(at.info.st_mode)) {
            at.exists = true;
            return at;
        }
        if (links == kMostLinks) {
            at.error = ELOOP;
            return at;
        }
        // Followed by hand, so a link to nothing yet leads where its target goes.
        std::string target(256, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(at.folder, at.name.c_str(), target.data(), target.size());
            if (n < 0) {
                at.error = errno;
                return at;
            }
            // readlinkat cuts a long target without saying so. Only a result shorter than the
            // buffer is surely whole; a full one is read again at twice the size.
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        std::string targetFolder;
        split(target, targetFolder, at.name);
        // A relative target starts at the folder holding the link, so that folder is closed only
        // after this call. A link in "/a" to "../b/f" opens "/b" and leaves "f" as the name.
        const int next = open_folder(at.folder, targetFolder);
        const int why = errno;
        ::close(at.folder);
        at.folder = next;
        if (next < 0) {
            at.error = why;
            return at;
        }
    }
}

Kind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return Kind::File;
    if (S_ISDIR(mode)) return Kind::Folder;
    if (S_ISFIFO(mode)) return Kind::Pipe;
    if (S_ISSOCK(mode)) return Kind::Socket;
    return Kind::Device;
}

FileId id_of(const struct stat& info) {
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace posix

using namespace posix;

Kind kind_of(const std::string& path, int* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (error) *error = errno;
        return Kind::Missing;
    }
    if (error) *error = 0;
    return kind_of_mode(info.st_mode);
}

bool is_link(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool file_id(const std::string& path, FileId& id) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    id = id_of(info);
    return true;
}

FileStamp file_stamp(const std::string& path) {
    FileStamp s;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return s;
    s.kind = kind_of_mode(info.st_mode);
    s.id = id_of(info);
    s.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    s.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    s.changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return s;
}

Place place_of(const std::string& path) {
    Place p;
    const int named = named_descriptor(path);
    if (named >= 0) {
        struct stat info {};
        p.exists = p.straight = true;
        if (::fstat(named, &info) == 0) {
            p.regular = S_ISREG(info.st_mode);
            p.file = id_of(info);
        }
        return p;
    }
    Located at = locate(path);
    p.error = at.error;
    if (at.folder >= 0) {
        struct stat folder {};
        if (!p.error && ::fstat(at.folder, &folder) == 0) p.folder = id_of(folder);
        ::close(at.folder);
    }
    // locate can fail with its folder open, so this return comes after the close.
    if (p.error) return p;
    p.exists = at.exists;
    p.name = at.name;
    if (at.exists) {
        p.file = id_of(at.info);
        p.regular = S_ISREG(at.info.st_mode);
        // True here for pipes, sockets and devices, which are neither regular files nor folders.
        p.straight = !p.regular && !S_ISDIR(at.info.st_mode);
    }
    return p;
}

}  // namespace os
