// What every system shares: paths as text, and the words for errors.
#include "os/os.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "os/system.h"

namespace os {

std::string error_text(int error) {
    // Tested first because -1 is our own value, for which the generic category has no fitting
    // words.
    if (error == kNotAFile) return "not a regular file";
    return std::generic_category().message(error);
}

namespace {

#ifdef _WIN32
bool separator(char c) { return c == '/' || c == '\\'; }
// \\server\share, \folder, C:\folder and C:folder start elsewhere than here.
bool rooted(const std::string& name) { return (!name.empty() && separator(name[0])) || (name.size() > 1 && name[1] == ':'); }
#else
bool separator(char c) { return c == '/'; }
bool rooted(const std::string& name) { return !name.empty() && name[0] == '/'; }
#endif

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == "." || rooted(name)) return name;
    // Trimming stops at one character so that the root survives: "/" and "a" give "/a", while
    // "saves//" and "a" give "saves/a".
    std::size_t end = folder.size();
    while (end > 1 && separator(folder[end - 1])) --end;
    const std::string base = folder.substr(0, end);
    return base.size() == 1 && separator(base[0]) ? base + name : base + "/" + name;
}

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Missing: return "missing";
        case Kind::File: return "a file";
        case Kind::Folder: return "a folder";
        case Kind::Pipe: return "a named pipe";
        case Kind::Socket: return "a socket";
        case Kind::Device: return "a device";
    }
    return "";
}

// The file through the system's careful open, in pieces to the bound.
Read read_file(const std::string& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    Read r;
    OpenFailure why;
    std::FILE* file = open_for_reading(path, why);
    if (!file) {
        r.kind = why.kind;
        r.error = why.error;
        return r;
    }
    r.kind = Kind::File;
    r.size = system::size_of(file);
    // Read in pieces to the bound, so a file that grows meanwhile stops there too.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(r.size, limit)));
    char piece[65536];
    for (;;) {
        // Asks for up to one byte past the limit, to tell a full file from one too long. With a
        // limit of 10, a file of 10 bytes returns 10 of the 11 wanted and ends cleanly; an
        // eleventh byte means EFBIG, and the first 10 are kept.
        const std::size_t want = std::min(sizeof piece, limit + 1 - bytes.size());
        const std::size_t got = std::fread(piece, 1, want, file);
        bytes.append(piece, got);
        if (bytes.size() > limit) {
            bytes.resize(limit);
            r.error = EFBIG;
            r.size = std::max<std::uint64_t>(r.size, limit + 1);
            break;
        }
        if (got < want) {
            // A short read is either the end or a failure. EIO stands in when errno is 0, so a
            // failure is not taken for the end; the bytes read before it stay in the buffer.
            if (std::ferror(file)) r.error = errno ? errno : EIO;
            break;
        }
    }
    std::fclose(file);
    // After a clean read the count of bytes really read replaces the size taken at the start, as
    // the file may have changed between. After an error the earlier figure stays.
    if (!r.error) r.size = bytes.size();
    return r;
}

bool same_place(const Place& a, const Place& b) {
    // A place that could not be reached equals nothing, not even another with the same error.
    if (a.error || b.error) return false;
    if (a.exists != b.exists) return false;
    // A file not made yet has no FileId, so its folder's identity and its name there stand for it.
    return a.exists ? a.file == b.file : a.folder == b.folder && a.name == b.name;
}

}  // namespace os
