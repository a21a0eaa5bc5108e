#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/data_dir.h"
#include "app/headless.h"
#include "app/options.h"
#include "core/run/game.h"
#include "core/run/session.h"
#include "platform/machine.h"

#if ZD_HAVE_WINDOW
#include "platform/sdl/sdl_host.h"
#endif
#include <iostream>

#include "core/check/level_check.h"

#if ZD_HAVE_WINDOW
namespace {

int run_window(const Options& o) {
    KeyScript script;
    SessionOptions session;
    if (!o.replay.empty()) {
        if (!load_key_script_or_say(o.replay, script)) return 2;
        session.replay = &script;
    }
    if (!o.record.empty()) {
        session.record = std::fopen(o.record.c_str(), "w");
        if (!session.record) {
            std::fprintf(stderr, "zeltrona: cannot write %s\n", o.record.c_str());
            return 2;
        }
        std::fputs("# keys of a game, one line per key: FRAME KEY\n", session.record);
    }
    WindowOptions w;
    w.fps = o.fps;
    w.scale = o.scale;
    w.fullscreen = o.fullscreen;
    w.mute = o.mute;
    w.squarePixels = o.squarePixels;
    w.pauseUnfocused = o.pauseUnfocused;
    w.ignoreKeyboard = !o.replay.empty();
    int status = 1;
    try {
        use_sdl_host(w);
        begin_session(session);
        status = run_program(sdl_host_report_fatal);
    } catch (const FatalError& error) {  // no window to play in
        sdl_host_report_fatal(error);
    }
    end_session();
    if (session.record) std::fclose(session.record);
    sdl_host_shutdown();
    return status;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    const Options o = parse_options(argc, argv);
    if (!o.error.empty()) {
        std::fprintf(stderr, "zeltrona: %s\n(zeltrona --help lists the options)\n", o.error.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("zeltrona %s\n", ZD_VERSION);
        return 0;
    }
    const std::string dataDir = o.dataDir.empty() && !o.check ? default_data_dir() : o.dataDir;
    if (!dataDir.empty() && ::chdir(dataDir.c_str()) != 0) {
        std::fprintf(stderr, "zeltrona: cannot enter the data folder %s\n", dataDir.c_str());
        return 2;
    }
    if (o.check) {
        return check_level(o.checkDir.empty() ? "." : o.checkDir, std::cout);
    }
    if (o.headless) return run_headless(o.run);
#if ZD_HAVE_WINDOW
    return run_window(o);
#else
    std::fprintf(stderr, "zeltrona: this build has no window; use --headless\n");
    return 2;
#endif
}
