// The user's folders, scratch folders and the environment, in UTF-8.
#include <windows.h>
#include <shlobj.h>

#include <random>

#include "os/windows/win32.h"

namespace os::win32 {

std::string get_env(const std::string& name) {
    const std::wstring n = wide(name);
    const DWORD size = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
    if (size == 0) return "";
    std::wstring value(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(n.c_str(), value.data(), size);
    value.resize(got < size ? got : 0);
    return narrow(value);
}

bool set_env(const std::string& name, const std::string& value) {
    const std::wstring n = wide(name), v = wide(value);
    // Both copies: Windows' own, and the C runtime's that getenv reads.
    const bool ok = SetEnvironmentVariableW(n.c_str(), value.empty() ? nullptr : v.c_str());
    return _wputenv_s(n.c_str(), v.c_str()) == 0 && ok;
}

namespace {

bool absolute(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && path[1] == path[0]);
}

// The variable when it holds an absolute path, as a test or a portable
// setup may point it elsewhere; else where Windows keeps the folder.
std::string user_folder(const char* variable, const KNOWNFOLDERID& id) {
    std::string path = get_env(variable);
    if (!absolute(path)) {
        path.clear();
        wchar_t* known = nullptr;
        if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) path = narrow(known);
        CoTaskMemFree(known);
    }
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

}  // namespace

std::string roaming_folder() { return user_folder("APPDATA", FOLDERID_RoamingAppData); }
std::string local_folder() { return user_folder("LOCALAPPDATA", FOLDERID_LocalAppData); }

std::string make_scratch_folder(const std::string& prefix) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return "";
    const std::string base = narrow(std::wstring_view(temp, n)) + prefix + "-";
    static std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(device()));
        const std::string path = base + suffix;
        if (CreateDirectoryW(wide(path).c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    return "";
}

}  // namespace os::win32
