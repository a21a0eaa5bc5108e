// Files by UTF-8 names: opened in binary, replaced whole, known by index.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <random>

#include "os/windows/win32.h"

namespace os::win32 {

namespace {

std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

// Handles the C runtime makes are inherited by any child by default.
std::wstring file_mode(const char* mode) {
    std::string m = mode;
    if (m.find('b') == std::string::npos) m += 'b';
    if (m.find('N') == std::string::npos) m += 'N';
    return wide(m);
}

}  // namespace

std::FILE* open_file(const std::string& path, const char* mode) {
    return _wfopen(wide(path).c_str(), file_mode(mode).c_str());
}

std::FILE* open_temporary_beside(const std::string& target, std::string& tempPath, int& error) {
    const std::size_t slash = last_separator(target);
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    static std::random_device device;
    error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(device()));
        tempPath = folder + "." + name + "." + suffix + ".tmp";
        // Hidden while it is being written; not shared, so nobody reads half of it.
        const HANDLE h = CreateFileW(wide(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = last_error();
            continue;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
        std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (file) {
            error = 0;
            return file;
        }
        error = errno ? errno : EMFILE;
        if (fd >= 0) _close(fd);
        else CloseHandle(h);
        DeleteFileW(wide(tempPath).c_str());
    }
    tempPath.clear();
    return nullptr;
}

int replace_with(std::FILE* file, const std::string& tempPath, const std::string& target, bool durable) {
    int error = 0;
    if (std::fflush(file) != 0) error = errno ? errno : EIO;
    if (!error && std::ferror(file)) error = EIO;
    if (!error && durable && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))))
        error = last_error();
    if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
    const std::wstring temp = wide(tempPath);
    // The file takes the place it was written for, not hidden like its draft.
    if (!error && !SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL)) error = last_error();
    const DWORD how = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (!error && !MoveFileExW(temp.c_str(), wide(target).c_str(), how)) error = last_error();
    if (error) DeleteFileW(temp.c_str());
    return error;
}

bool file_index(const std::string& path, FileIndex& id) {
    // No access asked: a file open elsewhere, or a folder, still answers.
    const HANDLE h = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok) return false;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace os::win32
