// The program itself: its path, a child that stands in for it, and the
// console's stop events.
#include <windows.h>

#include <atomic>

#include "os/windows/win32.h"

namespace os::win32 {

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

std::string program_folder() {
    const std::string path = program_path();
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

namespace {

std::atomic<HANDLE> runningChild{nullptr};
unsigned closeGrace = 4000;

// While a child runs, a stop is the child's: it answers with its status,
// which this process passes on. Closing the console waits for it a while.
BOOL WINAPI leave_to_child(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        if (const HANDLE child = runningChild.load()) WaitForSingleObject(child, closeGrace);
    return TRUE;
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

    PROCESS_INFORMATION child{};
    SetConsoleCtrlHandler(leave_to_child, TRUE);
    const bool started = CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, count > 0,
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

namespace {

void (*noteStop)(int) = nullptr;
std::atomic<bool> interrupted{false}, broken{false};

constexpr int kInterrupt = 2, kHangUp = 1, kBreak = 21;  // SIGINT, SIGHUP, SIGBREAK

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        const bool c = event == CTRL_C_EVENT;
        const int signal = c ? kInterrupt : kBreak;
        if ((c ? interrupted : broken).exchange(true)) TerminateProcess(GetCurrentProcess(), 128 + signal);
        noteStop(signal);
        return TRUE;
    }
    // Closed, logged off or shut down: Windows ends the process when this
    // returns, so the run gets the grace to reach its safe point and exit.
    noteStop(kHangUp);
    Sleep(closeGrace);
    return TRUE;
}

}  // namespace

void catch_console_stops(void (*note)(int signal), unsigned closeGraceMs) {
    noteStop = note;
    closeGrace = closeGraceMs;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace os::win32
