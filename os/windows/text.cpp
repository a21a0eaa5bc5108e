// UTF-8 and UTF-16, the command line, and Windows errors as errno values.
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <climits>

#include "os/windows/win32.h"

#include <string>

namespace os::win32 {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call just counts the units and the second fills the string. The length is passed
    // explicitly, so no terminator is counted and embedded zeros survive. The API counts in int,
    // which is why longer input is refused above.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide_path(const std::string& path) {
    std::wstring w = wide(path);
    // Past MAX_PATH only the \\?\ form works everywhere; it takes a full path.
    if (w.size() < 248 || w.rfind(L"\\\\?\\", 0) == 0) return w;
    // Asked for a size, the call counts the terminator; on success it returns the length without
    // it. A result of n or more thus means the path no longer fitted, and the path goes on as it
    // was given.
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return w;
    full.resize(got);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {

std::vector<std::string> split(const wchar_t* line) {
    std::vector<std::string> out;
    int n = 0;
    wchar_t** args = CommandLineToArgvW(line, &n);
    if (!args) return out;
    for (int i = 0; i < n; ++i) out.push_back(narrow(args[i]));
    // The array and its strings are one block, so a single free releases them all, after they have
    // been copied.
    LocalFree(args);
    return out;
}

}  // namespace

std::vector<std::string> arguments() { return split(GetCommandLineW()); }

std::vector<std::string> split_command_line(const std::string& line) {
    // An empty line would give this program's own name.
    if (line.find_first_not_of(" \t") == std::string::npos) return {};
    return split(wide(line).c_str());
}

// The C runtime's rule: backslashes are plain unless a quote follows, when
// each pair stands for one and an odd one escapes the quote.
std::string quote_argument(const std::string& argument) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // The held backslashes are written once the next character is known. One backslash before
        // a quote becomes three, so that the quote stays text; one before a letter stays one.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + '"';
}

// Many Windows errors share one errno value. Unlisted ones become EIO and not 0, so a failure
// can't pass for success.
int error_of(unsigned long windowsError) {
    switch (windowsError) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_BAD_EXE_FORMAT: return ENOEXEC;
    default: return EIO;
    }
}

// Call it straight after the failing call, since another Windows call may overwrite the thread's
// last error.
int last_error() { return error_of(GetLastError()); }

}  // namespace os::win32
