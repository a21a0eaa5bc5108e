#include "app/headless.h"

#include <cstdio>

#include "app/run_files.h"
#include "run/game.h"
#include "run/session.h"
#include "platform/host.h"
#include "platform/machine.h"

int run_headless(const HeadlessOptions& options) {
    KeyScript script;
    if (!options.keys.empty() && !load_key_script_or_say(options.keys, script)) return 2;
    const GameData folder = options.data ? GameData{} : data_in_folder(options.dataDir);
    const GameData& data = options.data ? *options.data : folder;
    RunFiles files;
    files.data = &data;
    files.keyOption = "--keys";
    files.keyScript = options.keys;
    if (!options.trace.empty()) files.outputs.push_back({"--trace", options.trace, {}});
    if (!options.tones.empty()) files.outputs.push_back({"--tones", options.tones, {}});
    files.screens = options.screens;
    files.screenAt = options.screenAt;
    if (const int status = refuse_clashes(files)) return status;
    if (const int status = open_run_outputs(files)) return status;

    SessionOptions session;
    session.replay = &script;
    session.frameLimit = options.frames;
    session.screens = options.screens;
    session.screenAt = options.screenAt;
    for (const RunOutput& o : files.outputs)
        (o.option == std::string("--trace") ? session.trace : session.tones) = o.out.file;
    use_game_data(data);
    use_virtual_host();
    begin_session(session);
    const int status = run_program(report_fatal_to_stderr);
    end_session();
    return close_run_outputs(files, status);
}
