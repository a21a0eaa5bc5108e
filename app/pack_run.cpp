/*
 * Plays a pack without a window: one level is handed to run_level_headless, while a whole pack is
 * looped over here. For the whole pack, the files are checked for each level, the outputs are
 * opened once, and each level then gets its own reset, session and run. Closing the outputs
 * settles the final status.
 */
#include "app/pack_run.h"

#include <cstdio>
#include <cstring>

#include "app/run_files.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "player/run_facts.h"
#include "player/start_column.h"
#include "run/game.h"
#include "run/run_state.h"
#include "run/session.h"

// An unreadable file leaves `out` untouched, but a script that splits badly has already replaced
// it, so use `out` only after true.
bool load_level_scripts_or_say(const std::string& path, LevelScripts& out) {
    std::string text;
    std::string why = read_key_script_text(path.c_str(), text);
    if (why.empty()) {
        out = split_level_script(text);
        why = out.error;
    }
    if (why.empty()) return true;
    std::fprintf(stderr, "zeltrona: key script %s: %s\n", shown(path, kShownPath).c_str(), why.c_str());
    return false;
}

int run_pack_headless(const HeadlessOptions& options, const Pack& pack) {
    LevelScripts scripts;
    if (!options.keys.empty() && !load_level_scripts_or_say(options.keys, scripts)) return 2;
    GameData data = pack.data;
    // A script without marks plays level 1 unless --level says otherwise; --level 3 plays level 3
    // with or without marks.
    if (options.level || !scripts.marked) {
        data.level = options.level ? options.level : 1;
        return run_level_headless(options, data, level_keys(scripts, data.level));
    }
    if (!options.screens.empty()) {
        std::fprintf(stderr, "zeltrona: --screens goes with one level of a pack: give --level N too\n");
        return 2;
    }
    RunFiles files = headless_files(options, data);
    // Checked for every level number before any output opens, so a clash found at level 5 is
    // refused before level 1 plays.
    for (data.level = 1; data.level <= level_count(pack); ++data.level)
        if (const int status = refuse_clashes(files)) return status;
    for (data.level = 1; data.level <= level_count(pack); ++data.level)
        say_if_other_data(level_keys(scripts, data.level), options.keys, data);
    if (const int status = open_run_outputs(files)) return status;

    std::vector<LevelEnd> ends;
    int status = 0;
    for (int level = 1; level <= level_count(pack); ++level) {
        reset_run();  // each level on a fresh machine, as a program started anew
        data.level = level;
        SessionOptions session;
        session.replay = &level_keys(scripts, level);
        session.frameLimit = options.frames;
        // Each level's session gets the same open files; an output other than --trace goes to the
        // tones.
        for (const RunOutput& o : files.outputs)
            (o.option == std::string("--trace") ? session.trace : session.tones) = o.out.file;
        use_game_data(data);
        use_virtual_host();
        begin_session(session);
        start_levels_at_column(session.replay->fromColumn);
        status = run_program(report_fatal_to_stderr);
        if (start_column_refused()) std::fprintf(stderr, "zeltrona: %s\n", start_refused_text().c_str());
        end_session();
        // Recorded before the test below, so the level that stops the pack is in the end text too.
        ends.push_back({level, closingText, sessionState.frame});
        if (status != 0 || !goes_on(ends.back(), pack)) break;
    }
    // This may turn 0 into a write failure, and then no end text is printed.
    status = close_run_outputs(files, status);
    if (status == 0) std::fputs(pack_end_text(pack, ends).c_str(), stdout);
    return status;
}
