// The program itself: where it is, the program that stands in for it, the
// console's stop events, and libraries others loaded.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "os/windows/win32.h"

namespace os {
namespace win32 {

std::string program_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return "";
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        path.resize(path.size() * 2);  // cut short: a long path
    }
}

namespace {

std::atomic<HANDLE> runningChild{nullptr};
constexpr DWORD kCloseGraceMs = 4000;  // Windows ends a process about 5 s after the close

// While a child runs, a stop is the child's: it answers with its status,
// which this process passes on. Closing the console waits for it a while.
BOOL WINAPI leave_to_child(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        if (const HANDLE child = runningChild.load()) WaitForSingleObject(child, kCloseGraceMs);
    return TRUE;
}

bool has_extension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && path.find_first_of("/\\", dot) == std::string::npos;
}

}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& args, int& error) {
    std::wstring line;
    for (const std::string& a : args) line += (line.empty() ? L"" : L" ") + wide(quote_argument(a));

    // The standard handles, and only they, go to the child.
    HANDLE handles[3];
    DWORD count = 0;
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE h = GetStdHandle(which);
        if (!h || h == INVALID_HANDLE_VALUE) continue;
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        bool seen = false;
        for (DWORD i = 0; i < count; ++i) seen = seen || handles[i] == h;
        if (!seen) handles[count++] = h;
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string list(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.StartupInfo.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const bool listed = count > 0 && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                  count * sizeof(HANDLE), nullptr, nullptr);
    if (listed) start.lpAttributeList = attributes;

    // CreateProcessW adds no extension to a full path.
    const std::wstring exe = wide_path(has_extension(program) ? program : program + ".exe");
    PROCESS_INFORMATION child{};
    SetConsoleCtrlHandler(leave_to_child, TRUE);
    const bool started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, count > 0,
                                        listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                        &start.StartupInfo, &child);
    error = started ? 0 : last_error();
    if (listed) DeleteProcThreadAttributeList(attributes);
    DWORD status = static_cast<DWORD>(-1);
    if (started) {
        runningChild = child.hProcess;
        WaitForSingleObject(child.hProcess, INFINITE);
        if (!GetExitCodeProcess(child.hProcess, &status)) status = static_cast<DWORD>(-1);
        runningChild = nullptr;
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    SetConsoleCtrlHandler(leave_to_child, FALSE);
    return started ? static_cast<int>(status) : -1;
}

}  // namespace win32

using namespace win32;

std::string program_folder() {
    const std::string path = program_path();
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

namespace {

std::atomic<int> caught{0};
std::atomic<bool> interrupted{false}, broken{false};

// Ctrl+C is SIGINT's, Ctrl+Break SIGTERM's and a closed console SIGHUP's:
// the run ends with the statuses it ends with elsewhere.
constexpr int kInterrupt = SIGINT, kTerminate = SIGTERM, kHangUp = 1;

// Runs on a thread Windows starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        const bool c = event == CTRL_C_EVENT;
        const int signal = c ? kInterrupt : kTerminate;
        // A second one of a kind ends a run that no safe point reaches.
        if ((c ? interrupted : broken).exchange(true)) TerminateProcess(GetCurrentProcess(), 128 + signal);
        int none = 0;
        caught.compare_exchange_strong(none, signal);
        return TRUE;
    }
    // Closed, logged off or shut down: Windows ends the process when this
    // returns, so the run has the grace to reach its safe point and exit.
    int none = 0;
    caught.compare_exchange_strong(none, kHangUp);
    Sleep(kCloseGraceMs);
    return TRUE;
}

}  // namespace

void catch_stop_signals() {
    // A desktop program started from a console takes that console's stops.
    if (!GetConsoleWindow()) AttachConsole(ATTACH_PARENT_PROCESS);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

int stop_signal() { return caught.load(); }

long process_id() { return static_cast<long>(GetCurrentProcessId()); }

// No program replaces a Windows process: the new one runs as a child that
// shares the console and the standard handles, and its status is this one's.
int exec_program(const std::string& path, const std::vector<std::string>& args) {
    if (const int n = caught.load()) {
        std::fflush(nullptr);
        std::_Exit(128 + n);
    }
    int error = 0;
    std::fflush(nullptr);
    const int status = run_program(path, args, error);
    if (status < 0) return error;
    std::_Exit(status);
}

// No copy of a running process on Windows; only Linux's measuring tools ask.
Child start_child(const std::function<std::string()>&) { return {}; }

bool finish_child(Child, std::string& bytes) {
    bytes.clear();
    return false;
}

void* loaded_symbol(const char* library, const char* symbol) {
    const HMODULE lib = GetModuleHandleW(wide(library).c_str());  // loads nothing
    return lib ? reinterpret_cast<void*>(GetProcAddress(lib, symbol)) : nullptr;
}

}  // namespace os
