// The user's side: their folders, scratch folders, the environment, and the
// console.
#include <windows.h>
#include <shlobj.h>

#include <random>

#include "os/windows/win32.h"

namespace os {
namespace win32 {

std::string get_env(const std::string& name) {
    const std::wstring n = wide(name);
    // This size includes the terminator and the later one does not, so got is below size on
    // success. If the value grew between the two calls the result is empty, the same as for an
    // unset variable.
    const DWORD size = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
    if (size == 0) return "";
    std::wstring value(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(n.c_str(), value.data(), size);
    value.resize(got < size ? got : 0);
    return narrow(value);
}

bool set_env(const std::string& name, const std::string& value) {
    const std::wstring n = wide(name), v = wide(value);
    const bool ok = SetEnvironmentVariableW(n.c_str(), value.empty() ? nullptr : v.c_str());
    // The C runtime keeps its own copy, and an empty value removes the variable there as null does
    // above. It stands first in the condition so that it runs even if the system's copy failed.
    return _wputenv_s(n.c_str(), v.c_str()) == 0 && ok;
}

}  // namespace win32

using namespace win32;

namespace {

// The variable when it holds a full path, as a test or a portable setup may
// point it elsewhere; else where Windows keeps the folder; else here.
std::string user_folder(const char* variable, const KNOWNFOLDERID& id) {
    std::string path = get_env(variable);
    // A root of 3 or more is taken as a full path: "C:\x" passes, while "C:x", "\x" and "x" give
    // 2, 1 and 0 and are ignored.
    if (root_length(path) < 3) {
        path.clear();
        wchar_t* known = nullptr;
        if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) path = narrow(known);
        // Must be freed whether or not the call succeeded; null is accepted.
        CoTaskMemFree(known);
    }
    while (path.size() > root_length(path) && is_separator(path.back())) path.pop_back();
    return path.empty() ? "." : path;
}

}  // namespace

// Settings roam with the user; saves stay with the machine.
std::string config_folder() { return user_folder("APPDATA", FOLDERID_RoamingAppData); }
std::string state_folder() { return user_folder("LOCALAPPDATA", FOLDERID_LocalAppData); }
std::string pictures_folder() { return user_folder("XDG_PICTURES_DIR", FOLDERID_Pictures); }

void set_environment(const char* name, const std::string& value) { set_env(name, value); }

std::string make_scratch_folder(const std::string& prefix) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // A result above the buffer's room is the size needed, not a length, and the buffer can't be
    // used.
    if (n == 0 || n > MAX_PATH) return "";
    const std::string base = narrow(std::wstring_view(temp, n)) + prefix + "-";
    static std::mt19937_64 draw{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        std::string path = base;
        for (int i = 0; i < 6; ++i) path += letters[draw() % (sizeof letters - 1)];
        // Creating the folder is itself the test that the name is free, so two processes can't
        // both get the same one. A taken name draws six new letters; another error would repeat,
        // so it ends the search.
        if (CreateDirectoryW(wide_path(path).c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    return "";
}

void wait_terminal_key() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so redirected input returns at once instead of
    // waiting for a key.
    if (!in || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) return;  // no console
    while (!stop_signal()) {
        // Waits in steps of 100 ms, so a stop signal is noticed without a key press.
        if (WaitForSingleObject(in, 100) != WAIT_OBJECT_0) continue;
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &record, 1, &got)) return;
        // Each record is taken off the queue, but mouse events, focus changes and key releases
        // don't end the wait.
        if (got && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

}  // namespace os
