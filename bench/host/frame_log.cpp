// The window game replaying a key script, writing when every frame began
// (seconds from the first, one a line): the pace of every frame, also of
// frames that present nothing, seen from inside the loop.
//   zd_frame_log DATA_DIR KEYS OUT
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "run/game.h"
#include "run/session.h"
#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"

namespace {

std::vector<double> starts;

void log_frame_begin() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point first = Clock::now();
    starts.push_back(std::chrono::duration<double>(Clock::now() - first).count());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zd_frame_log DATA_DIR KEYS OUT\n");
        return 2;
    }
    KeyScript script;
    if (!load_key_script_or_say(argv[2], script)) return 2;
    std::FILE* out = std::fopen(argv[3], "w");
    if (!out || ::chdir(argv[1]) != 0) {
        std::perror("zd_frame_log");
        return 2;
    }
    starts.reserve(1 << 20);
    WindowOptions w;
    w.scale = 3;
    w.mute = true;
    w.ignoreKeyboard = true;
    SessionOptions session;
    session.replay = &script;
    int status = 1;
    try {
        use_sdl_host(w);
        begin_session(session);
        observers.watch(Watcher::Probe, Observer{.frame_begin = log_frame_begin});
        status = run_program(sdl_host_report_fatal);
    } catch (const FatalError& error) {
        report_fatal_to_stderr(error);
    }
    end_session();
    sdl_host_shutdown();
    for (const double t : starts) std::fprintf(out, "%.6f\n", t);
    return std::fclose(out) == 0 ? status : 1;
}
