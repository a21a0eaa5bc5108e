// Reading files with care, and making folders.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "os/windows/win32.h"

namespace os {
namespace win32 {

std::FILE* open_file(const std::string& path, const char* mode) {
    std::string m = mode;
    if (m.find('b') == std::string::npos) m += 'b';
    // The C runtime's handles are inherited by any child unless said.
    if (m.find('N') == std::string::npos) m += 'N';
    return _wfopen(wide_path(path).c_str(), wide(m).c_str());
}

}  // namespace win32

using namespace win32;

std::FILE* open_for_reading(const std::string& path, OpenFailure& why) {
    why = OpenFailure{};
    const Stat s = stat_path(path);
    why.kind = s.kind;
    if (s.kind == Kind::Missing) {
        why.error = s.error;
        if (s.error == ENOENT) {
            std::string folder, name;
            split_path(path, folder, name);
            why.folderMissing = folder != "." && stat_path(folder).kind != Kind::Folder;
        }
        return nullptr;
    }
    if (s.kind != Kind::File) {
        why.error = s.kind == Kind::Folder ? EISDIR : kNotAFile;
        return nullptr;
    }
    std::FILE* file = open_file(path, "r");
    if (!file) why.error = errno ? errno : EIO;
    return file;
}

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
    LARGE_INTEGER size{};
    if (GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &size))
        r.size = static_cast<std::uint64_t>(size.QuadPart);
    // Read in pieces to the bound, so a file that grows meanwhile stops there too.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(r.size, limit)));
    char piece[65536];
    for (;;) {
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
            if (std::ferror(file)) r.error = errno ? errno : EIO;
            break;
        }
    }
    std::fclose(file);
    if (!r.error) r.size = bytes.size();
    return r;
}

// The user's own folders are theirs alone already: `own` asks nothing more.
int make_folder(const std::string& path, bool) {
    if (CreateDirectoryW(wide_path(path).c_str(), nullptr)) return 0;
    const DWORD why = GetLastError();
    return why == ERROR_ALREADY_EXISTS ? 0 : why == ERROR_PATH_NOT_FOUND ? ENOENT : error_of(why);
}

// What a user makes in their own folders is theirs already; there is no
// mask to narrow.
void make_new_files_private() {}

int make_folders_to(const std::string& path) {
    for (std::size_t at = root_length(path); (at = path.find_first_of("/\\", at)) != std::string::npos; ++at)
        if (at > 0 && !is_separator(path[at - 1]))
            if (const int error = make_folder(path.substr(0, at), true)) return error;
    return 0;
}

int check_writable_folder(const std::string& path) {
    const Stat s = stat_path(path);
    if (s.kind == Kind::Missing) return s.error;
    if (s.kind != Kind::Folder) return ENOTDIR;
    // Folders' read-only mark means nothing to Windows: only a try tells.
    const std::string probe = path + "\\.zd-writable-" + std::to_string(GetCurrentProcessId());
    const HANDLE h = CreateFileW(wide_path(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 0 : last_error();
    CloseHandle(h);
    return 0;
}

}  // namespace os
