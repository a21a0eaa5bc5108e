// Reading files with care, and making folders.
#include <windows.h>
#include <io.h>

#include <cerrno>

#include "os/system.h"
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

namespace system {

std::uint64_t size_of(std::FILE* file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &size)
               ? static_cast<std::uint64_t>(size.QuadPart)
               : 0;
}

}  // namespace system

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
