#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/headless.h"
#include "app/key_script.h"
#include "app/options.h"
#include "app/report.h"
#include "platform/host.h"
#include "platform/machine.h"

#if ZD_HAVE_WINDOW
#include "platform/sdl_host.h"
#endif
#if ZD_HAVE_CHECK
#include <iostream>

#include "tools/zdtool/level_check.h"
#endif

#if ZD_HAVE_WINDOW
namespace {

// Replaying and recording sit on top of the window host's own frame marks.
struct Session {
    KeyScript script;
    ScriptCursor cursor;
    std::FILE* record = nullptr;
    long frame = 0;
    int titlePolls = 0;
    bool replaying = false;
    void (*hostTitleShown)() = nullptr;
    void (*hostFrameBegin)() = nullptr;
};
Session session;

void title_poll() {
    if (session.replaying) session.cursor.title_poll();
    ++session.titlePolls;
}

void title_shown() {
    session.hostTitleShown();
    if (session.replaying) session.cursor.start_title();
    keyReadObserver = title_poll;
}

void counted_frame_begin() {
    keyReadObserver = nullptr;
    ++session.frame;
    session.hostFrameBegin();
    session.cursor.feed_through(session.frame);
}

void record_key(Key key) {
    const std::string name = key_name(key);
    if (name.empty()) return;
    // A title key is timed by the notes played before it, so the replay's
    // tune lasts as long and draws the same numbers.
    if (session.frame == 0 && session.titlePolls > 0) std::fprintf(session.record, "#after-notes %d\n", session.titlePolls);
    std::fprintf(session.record, "%ld %s\n", session.frame, name.c_str());
}

int run_window(const Options& o) {
    if (!o.replay.empty()) {
        if (!load_key_script_or_say(o.replay, session.script)) return 2;
        session.cursor.script = &session.script;
        session.replaying = true;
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
    int status = 0;
    try {
        use_sdl_host(w);
        session.hostTitleShown = host.title_shown;
        session.hostFrameBegin = host.frame_begin;
        host.frame_begin = counted_frame_begin;
        host.title_shown = title_shown;
        if (session.record) keyObserver = record_key;
        run_game();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const FatalError& error) {
        sdl_host_report_fatal(error);
        status = 1;
    }
    keyObserver = nullptr;
    keyReadObserver = nullptr;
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
    if (!o.dataDir.empty() && ::chdir(o.dataDir.c_str()) != 0) {
        std::fprintf(stderr, "zeltrona: cannot enter the data folder %s\n", o.dataDir.c_str());
        return 2;
    }
    if (o.check) {
#if ZD_HAVE_CHECK
        return check_level(o.checkDir.empty() ? "." : o.checkDir, std::cout);
#else
        std::fprintf(stderr, "zeltrona: this build has no level check\n");
        return 2;
#endif
    }
    if (o.headless) return run_headless(o.run);
#if ZD_HAVE_WINDOW
    return run_window(o);
#else
    std::fprintf(stderr, "zeltrona: this build has no window; use --headless\n");
    return 2;
#endif
}
