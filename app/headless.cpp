/*
 * Plays a key script against the game on the virtual host and turns the outcome into an exit
 * status. run_headless gathers the script and the game data and hands them to run_level_headless,
 * which checks the file names, opens the outputs, points the session at them, runs the program and
 * closes the outputs again.
 */
#include "app/headless.h"

#include <cstdio>

#include "app/run_files.h"
#include "player/save_file.h"
#include "player/start_column.h"
#include "run/game.h"
#include "run/session.h"
#include "platform/host.h"
#include "platform/machine.h"

void say_if_other_data(const KeyScript& script, const std::string& path, const GameData& data) {
    // A fingerprint of 0 leaves nothing to compare, so such a script plays without a remark.
    if (script.data.fingerprint == 0) return;
    const DataName here{data_fingerprint(data), data.level};
    if (script.data == here) return;
    const std::string on = script.data.fingerprint == here.fingerprint ? "level " + std::to_string(script.data.level)
                                                                        : std::string("other game files");
    std::fprintf(stderr, "zeltrona: key script %s was played on %s; it may not play here as it did\n",
                 shown(path, kShownPath).c_str(), on.c_str());
}

int run_headless(const HeadlessOptions& options) {
    KeyScript script;
    if (!options.keys.empty() && !load_key_script_or_say(options.keys, script)) return 2;
    // With options.data set, the folder is not read. This local outlives the call below, which is
    // given only a reference.
    const GameData folder = options.data ? GameData{} : data_in_folder(options.dataDir);
    return run_level_headless(options, options.data ? *options.data : folder, script);
}

RunFiles headless_files(const HeadlessOptions& options, const GameData& data) {
    RunFiles files;
    // Keeps the address alone, so `data` must outlive the returned RunFiles.
    files.data = &data;
    files.keyOption = "--keys";
    files.keyScript = options.keys;
    if (!options.trace.empty()) files.outputs.push_back({"--trace", options.trace, {}});
    if (!options.tones.empty()) files.outputs.push_back({"--tones", options.tones, {}});
    return files;
}

int run_level_headless(const HeadlessOptions& options, const GameData& data, const KeyScript& script) {
    RunFiles files = headless_files(options, data);
    files.screens = options.screens;
    files.screenAt = options.screenAt;
    // Comes before open_run_outputs, so a run refused here has opened no output.
    if (const int status = refuse_clashes(files)) return status;
    say_if_other_data(script, options.keys, data);
    if (const int status = open_run_outputs(files)) return status;

    SessionOptions session;
    session.replay = &script;
    session.frameLimit = options.frames;
    session.screens = options.screens;
    session.screenAt = options.screenAt;
    // headless_files lists at most these two options, so whatever is not --trace goes to tones; a
    // third output would need its own case.
    for (const RunOutput& o : files.outputs)
        (o.option == std::string("--trace") ? session.trace : session.tones) = o.out.file;
    use_game_data(data);
    use_virtual_host();
    begin_session(session);
    start_levels_at_column(script.fromColumn);
    const int status = run_program(report_fatal_to_stderr);
    if (start_column_refused()) std::fprintf(stderr, "zeltrona: %s\n", start_refused_text().c_str());
    end_session();
    // The session was given these FILE pointers, so it ends before they are closed.
    return close_run_outputs(files, status);
}
