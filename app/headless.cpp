#include "app/headless.h"

#include <cstdio>
#include <sys/stat.h>

#include "platform/machine.h"
#include "core/run/game.h"
#include "core/run/session.h"
#include "platform/host.h"

namespace {

std::FILE* open_output(const std::string& path, const char* what) {
    if (path.empty()) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) std::fprintf(stderr, "zeltrona: cannot write the %s file %s\n", what, path.c_str());
    return f;
}

}  // namespace

int run_headless(const HeadlessOptions& options) {
    KeyScript script;
    if (!options.keys.empty() && !load_key_script_or_say(options.keys, script)) return 2;
    if (!options.screens.empty()) ::mkdir(options.screens.c_str(), 0777);
    SessionOptions session;
    session.replay = &script;
    session.frameLimit = options.frames;
    session.screens = options.screens;
    session.screenAt = options.screenAt;
    session.trace = open_output(options.trace, "trace");
    session.tones = open_output(options.tones, "tone");
    const bool opened = (options.trace.empty() || session.trace) && (options.tones.empty() || session.tones);

    int status = 2;
    if (opened) {
        use_virtual_host();
        begin_session(session);
        status = run_program(report_fatal_to_stderr);
        end_session();
    }
    if (session.trace) std::fclose(session.trace);
    if (session.tones) std::fclose(session.tones);
    return status;
}
