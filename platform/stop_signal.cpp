#include "platform/stop_signal.h"

#include <csignal>

#include "platform/platform.h"

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void note_signal(int n) { caught = n; }

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep a write to a pipe whole; reset, the second
    // signal ends a run that no safe point reaches.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int n : {SIGINT, SIGTERM, SIGHUP}) sigaction(n, &action, nullptr);
    // A reader that went away is a write failure to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

int stop_signal() { return caught; }

void stop_if_signalled() {
    if (caught) throw ProgramExit{128 + caught};
}
