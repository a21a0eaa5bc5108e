// Files replaced whole: the new bytes go to a file with no name, or a
// hidden one, in the target's own folder, which takes the target's place
// only once it is whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "os/posix/posix.h"

namespace os {

struct Replacement {
    int folder = -1;
    std::string name;  // the target's, in `folder`
    std::string temp;  // the hidden name, once it has one
    bool unnamed = false;  // an O_TMPFILE still without a name
};

namespace {

using namespace posix;

// ".NAME.XXXXXX", cut to fit the folder's longest name.
std::string temporary_name(int folder, const std::string& name) {
    static std::mt19937_64 draw{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    long most = ::fpathconf(folder, _PC_NAME_MAX);
    if (most <= 0) most = 255;
    std::string out(1, '.');
    out += name.substr(0, static_cast<std::size_t>(std::max(1L, most - 8)));
    out += '.';
    for (int i = 0; i < 6; ++i) out += letters[draw() % (sizeof letters - 1)];
    return out;
}

int open_named_temporary(Replacement& r) {
    for (int tries = 0; tries < 100; ++tries) {
        r.temp = temporary_name(r.folder, r.name);
        const int fd = ::openat(r.folder, r.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) r.temp.clear();
            return fd;
        }
    }
    r.temp.clear();
    errno = EEXIST;
    return -1;
}

int open_temporary(Replacement& r) {
#ifdef O_TMPFILE
    const int fd = ::openat(r.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        r.unnamed = true;
        return fd;
    }
    // A file system without unnamed files says so in one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return -1;
#endif
    return open_named_temporary(r);
}

// An unnamed file gets its hidden name just before the rename.
int name_it(Replacement& r, int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100; ++tries) {
        r.temp = temporary_name(r.folder, r.name);
        if (::linkat(AT_FDCWD, self.c_str(), r.folder, r.temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
#ifdef AT_EMPTY_PATH
        if (errno == ENOENT && ::linkat(fd, "", r.folder, r.temp.c_str(), AT_EMPTY_PATH) == 0) return 0;
#endif
        if (errno != EEXIST) break;
    }
    const int why = errno;
    r.temp.clear();
    return why;
}

void drop(Replacement* r) {
    if (!r) return;
    if (!r->temp.empty()) ::unlinkat(r->folder, r->temp.c_str(), 0);
    if (r->folder >= 0) ::close(r->folder);
    delete r;
}

std::FILE* open_file(int fd, int& error) {
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!file) {
        error = errno ? errno : EIO;
        if (fd >= 0) ::close(fd);
    }
    return file;
}

}  // namespace

std::FILE* open_output(const std::string& path, Replacement*& replacement, int& error) {
    replacement = nullptr;
    error = 0;
    const int named = named_descriptor(path);
    if (named >= 0) return open_file(::fcntl(named, F_DUPFD_CLOEXEC, 3), error);
    Located at = locate(path);
    if (at.error) {
        if (at.folder >= 0) ::close(at.folder);
        error = at.error;
        return nullptr;
    }
    if (at.exists && S_ISDIR(at.info.st_mode)) {
        ::close(at.folder);
        error = EISDIR;
        return nullptr;
    }
    if (at.exists && !S_ISREG(at.info.st_mode)) {
        const int fd = open_giving_way(at.folder, at.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) error = errno;
        ::close(at.folder);
        return fd < 0 ? nullptr : open_file(fd, error);
    }
    auto* r = new Replacement{at.folder, at.name, "", false};
    const int fd = open_temporary(*r);
    if (fd < 0) {
        error = errno;
        drop(r);
        return nullptr;
    }
    mode_t mode = at.info.st_mode & 07777;
    if (!at.exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::FILE* file = open_file(fd, error);
    if (!file) drop(r);
    else replacement = r;
    return file;
}

int commit_output(std::FILE* file, Replacement* r, bool durable) {
    int error = 0;
    auto keep = [&](int why) {
        if (!error) error = why ? why : EIO;
    };
    if (file) {
        // A write that failed before left its reason in errno, where the
        // caller cleared it before writing.
        if (std::fflush(file) != 0 || std::ferror(file)) keep(errno);
        // Without it a crash soon after the rename may leave an empty file
        // where the old one was.
        if (r && durable && !error && ::fsync(::fileno(file)) != 0) keep(errno);
        if (r && r->unnamed && !error)
            if (const int why = name_it(*r, ::fileno(file))) keep(why);
        if (std::fclose(file) != 0) keep(errno);
    }
    if (r) {
        if (!error && !r->temp.empty()) {
            if (::renameat(r->folder, r->temp.c_str(), r->folder, r->name.c_str()) == 0) r->temp.clear();
            else keep(errno);
        }
        // The rename is an entry in the folder: on the disk only once the folder is.
        if (durable && !error) {
            const int folder = ::openat(r->folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                ::fsync(folder);  // some file systems refuse it for folders; the file is safe by then
                ::close(folder);
            }
        }
        drop(r);
    }
    return error;
}

void abandon_output(std::FILE* file, Replacement* replacement) {
    if (file) std::fclose(file);
    drop(replacement);
}

}  // namespace os
