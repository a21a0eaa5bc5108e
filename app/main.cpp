#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/data_dir.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/run_files.h"
#include "core/check/level_check.h"
#include "core/run/game.h"
#include "core/run/session.h"
#include "platform/machine.h"

#if ZD_HAVE_WINDOW
#include "platform/sdl/sdl_host.h"
#endif

namespace {

// What went to standard output must have arrived: a full disk or a closed
// pipe is a failure like any other output's. errno is cleared before the
// writing, so the first failed write's reason is still there.
int finish_stdout(int status) {
    std::cout.flush();
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return status;
    std::fprintf(stderr, "zeltrona: cannot write the standard output: %s\n", std::strerror(errno ? errno : EIO));
    return kStatusWriteFailed;
}

#if ZD_HAVE_WINDOW
int run_window(const Options& o, const std::string& dataDir) {
    KeyScript script;
    SessionOptions session;
    if (!o.replay.empty()) {
        if (!load_key_script_or_say(o.replay, script)) return 2;
        session.replay = &script;
    }
    RunFiles files;
    files.dataDir = dataDir;
    files.keyOption = "--replay";
    files.keyScript = o.replay;
    if (!o.record.empty()) files.outputs.push_back({"--record", o.record, {}});
    files.catchSignals = true;
    if (const int status = refuse_clashes(files)) return status;
    if (const int status = open_run_outputs(files)) return status;
    if (!o.record.empty()) {
        session.record = files.outputs[0].out.file;
        errno = 0;
        std::fputs("# keys of a game, one line per key: FRAME KEY\n", session.record);
        if (std::fflush(session.record) != 0 || std::ferror(session.record)) {
            say_cannot_write(o.record, errno ? errno : EIO);
            abandon_run_outputs(files);
            return kStatusWriteFailed;
        }
    }
    WindowOptions w;
    w.fps = o.fps;
    w.scale = o.scale;
    w.fullscreen = o.fullscreen;
    w.mute = o.mute;
    w.squarePixels = o.squarePixels;
    w.pauseUnfocused = o.pauseUnfocused;
    w.ignoreKeyboard = !o.replay.empty();
    gameFolder = dataDir;
    int status = 1;
    try {
        use_sdl_host(w);
        begin_session(session);
        status = run_program(sdl_host_report_fatal);
    } catch (const FatalError& error) {  // no window to play in
        sdl_host_report_fatal(error);
    } catch (const ProgramExit& exit) {  // a signal before the game began
        status = exit.status;
    }
    end_session();
    sdl_host_shutdown();
    return close_run_outputs(files, status);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse_options(argc, argv);
    if (!o.error.empty()) {
        std::fprintf(stderr, "zeltrona: %s\n(zeltrona --help lists the options)\n", shown(o.error, 300).c_str());
        return 2;
    }
    errno = 0;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return finish_stdout(0);
    }
    if (o.version) {
        std::printf("zeltrona %s\n", ZD_VERSION);
        return finish_stdout(0);
    }
    // Every other path stays the user's, taken from the folder the command
    // started in: the game reads its own files from dataDir by name.
    if (o.check) {
        const std::string dir = !o.dataDir.empty() ? o.dataDir : !o.checkDir.empty() ? o.checkDir : ".";
        return finish_stdout(check_level(dir, std::cout));
    }
    const std::string dataDir = o.dataDir.empty() ? default_data_dir() : o.dataDir;
    struct stat info {};
    const int folderError = dataDir.empty() ? 0 : ::stat(dataDir.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (folderError) {
        std::fprintf(stderr, "zeltrona: cannot read the data folder %s: %s\n", shown(dataDir, kShownPath).c_str(),
                     std::strerror(folderError));
        return 2;
    }
    if (o.headless) {
        HeadlessOptions run = o.run;
        run.dataDir = dataDir;
        run.catchSignals = true;
        return run_headless(run);
    }
#if ZD_HAVE_WINDOW
    return run_window(o, dataDir);
#else
    std::fprintf(stderr, "zeltrona: this build has no window; use --headless\n");
    return 2;
#endif
}
