#include "run/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// /dev/stdout and its kin name a descriptor already open: writing to a
// copy of it keeps the shell's redirection, appending included.
int named_descriptor(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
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

void split(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool resolve(const std::string& path, std::string& out, int& error) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) {
        out = buffer;
        return true;
    }
    std::string folder, name;
    split(path, folder, name);
    if (name.empty() || name == "." || name == "..") {
        error = EISDIR;
        return false;
    }
    if (!::realpath(folder.c_str(), buffer)) {
        error = errno;
        return false;
    }
    out = std::string(buffer) + (std::strcmp(buffer, "/") == 0 ? "" : "/") + name;
    return true;
}

// The rename is an entry in the folder: on the disk only once the folder is.
void sync_folder_of(const std::string& path) {
    std::string folder, name;
    split(path, folder, name);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems refuse it for folders; the file itself is safe by then
    ::close(fd);
}

bool fail(OutputFile& out, int error) {
    out.error = error ? error : EIO;
    return false;
}

}  // namespace

bool written_straight(const std::string& path) {
    struct stat info {};
    return named_descriptor(path) >= 0 ||
           (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

bool open_output(OutputFile& out, const std::string& path) {
    out = OutputFile{};
    out.path = path;
    int fd = -1;
    struct stat info {};
    const int named = named_descriptor(path);
    const int statError = named >= 0 || ::stat(path.c_str(), &info) == 0 ? 0 : errno;
    const bool exists = named < 0 && statError == 0;
    if (named >= 0) {
        fd = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    } else if (exists && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) return fail(out, EISDIR);
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } else {
        if (statError && statError != ENOENT) return fail(out, statError);
        int error = 0;
        if (!resolve(path, out.target, error)) return fail(out, error);
        std::string folder, name;
        split(out.target, folder, name);
        out.temp = folder + "/." + name + ".XXXXXX";
        fd = ::mkostemp(out.temp.data(), O_CLOEXEC);
        if (fd < 0) {
            const int why = errno;
            out.temp.clear();
            out.target.clear();
            return fail(out, why);
        }
        mode_t mode = info.st_mode & 07777;
        if (!exists) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
    }
    if (fd < 0) return fail(out, errno);
    out.file = ::fdopen(fd, "w");
    if (!out.file) {
        const int why = errno;
        ::close(fd);
        abandon_output(out);
        return fail(out, why);
    }
    return true;
}

bool commit_output(OutputFile& out) {
    if (out.file) {
        if (std::fflush(out.file) != 0 && !out.error) out.error = errno;
        if (std::ferror(out.file) && !out.error) out.error = EIO;
        // Without it a crash soon after the rename may leave an empty file
        // where the old one was.
        if (out.durable && !out.temp.empty() && !out.error && ::fsync(::fileno(out.file)) != 0) out.error = errno;
        if (std::fclose(out.file) != 0 && !out.error) out.error = errno;
        out.file = nullptr;
    }
    if (!out.temp.empty()) {
        if (!out.error && std::rename(out.temp.c_str(), out.target.c_str()) != 0) out.error = errno;
        if (out.error) ::unlink(out.temp.c_str());
        out.temp.clear();
        if (out.durable && !out.error) sync_folder_of(out.target);
    }
    return out.error == 0;
}

void abandon_output(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    if (!out.temp.empty()) ::unlink(out.temp.c_str());
    out.temp.clear();
}

bool write_whole_file(const std::string& path, const void* bytes, std::size_t size, int& error, bool durable) {
    OutputFile out;
    if (open_output(out, path)) {
        out.durable = durable;
        if (std::fwrite(bytes, 1, size, out.file) != size) out.error = errno ? errno : EIO;
        if (out.error) abandon_output(out);
        else commit_output(out);
    }
    error = out.error;
    return error == 0;
}

bool read_whole_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

std::string resolved_path(const std::string& path) {
    std::string out;
    int ignored = 0;
    return resolve(path, out, ignored) ? out : path;
}

bool file_id(const std::string& path, FileId& id) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    id = FileId{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
    return true;
}

std::string shown(const std::string& text, std::size_t limit) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (characters == limit) return out + "...";
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 character at i, 0 when it is not one.
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 0;
        // C1 controls are two bytes in UTF-8 and as dangerous as C0.
        const bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (length == 0 || control) {
            static const char hex[] = "0123456789abcdef";
            const std::size_t n = length ? length : 1;
            for (std::size_t k = 0; k < n; ++k) {
                const unsigned char b = static_cast<unsigned char>(text[i + k]);
                if (b == '\t') out += "\\t";
                else if (b == '\n') out += "\\n";
                else if (b == '\r') out += "\\r";
                else out += {'\\', 'x', hex[b >> 4], hex[b & 15]};
            }
            i += n;
        } else {
            if (c == '\\') out += '\\';
            out.append(text, i, length);
            i += length;
        }
        ++characters;
    }
    return out;
}
