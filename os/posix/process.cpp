// The program itself: where it is, the program it becomes, its signals.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "os/posix/posix.h"

namespace os {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void note_signal(int n) { caught = n; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int n : kStopSignals) sigaddset(&set, n);
    return set;
}

// Restarted calls keep a write to a pipe whole; reset, the second signal
// ends a run that no safe point reaches. Only handlers still in place change.
void set_handlers(bool restart, bool fresh) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = (restart ? SA_RESTART : 0) | SA_RESETHAND;
    for (const int n : kStopSignals) {
        struct sigaction now {};
        if (fresh || (::sigaction(n, nullptr, &now) == 0 && now.sa_handler == note_signal)) ::sigaction(n, &action, nullptr);
    }
}

}  // namespace

namespace posix {

int open_giving_way(int folder, const char* name, int flags) {
    set_handlers(false, false);
    int fd = -1;
    errno = EINTR;
    while (!caught && (fd = ::openat(folder, name, flags)) < 0 && errno == EINTR) {
    }
    const int why = errno;
    set_handlers(true, false);
    errno = why;
    return fd;
}

}  // namespace posix

void catch_stop_signals() {
    set_handlers(true, true);
    // A reader that went away is a write failure to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // A program that handed the run over to this one held them back meanwhile.
    const sigset_t set = stop_set();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int stop_signal() { return caught; }

std::string program_folder() {
    std::string self(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
        if (n <= 0) return "";
        if (static_cast<std::size_t>(n) < self.size()) {
            self.resize(static_cast<std::size_t>(n));
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "" : self.substr(0, slash + 1);
}

long process_id() { return static_cast<long>(::getpid()); }

int exec_program(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Held back across the exec, a signal waits for the new program's handlers.
    const sigset_t set = stop_set();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &set, &before);
    if (caught) ::raise(caught);
    ::execv(path.c_str(), argv.data());
    const int why = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return why;
}

}  // namespace os
