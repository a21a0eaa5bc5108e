#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/data_dir.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/pack_run.h"
#include "player/level_wins.h"
#include "run/pack_check.h"
#include "run/run_state.h"
#include "player/player.h"
#include "player/save_file.h"
#include "player/settings.h"
#include "app/run_files.h"
#include "run/level_check.h"
#include "run/run_state.h"
#include "run/game.h"
#include "run/session.h"
#include "platform/machine.h"
#include "platform/stop_signal.h"

#if ZD_WINDOW_PROGRAM
#include "app/window_program.h"
#endif
#if ZD_HAVE_WINDOW
#include "app/watch.h"
#include "player/window_player.h"
#include "run/timeline.h"
#include "hosts/sdl/sdl_host.h"
#endif

namespace {

// What went to standard output must have arrived: a full disk or a closed
// pipe is a failure like any other output's. errno is cleared before the
// writing, so the first failed write's reason is still there.
int finish_stdout(int status) {
    std::cout.flush();
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return status;
    std::fprintf(stderr, "zeltrona: cannot write the standard output: %s\n", os::error_text(errno ? errno : EIO).c_str());
    return kStatusWriteFailed;
}

// The settings file's values under the command line's.
Options with_settings(const Settings& s) {
    Options o;
#define ZD_TAKE(name) o.name = s.name;
    ZD_SHARED_SETTINGS(ZD_TAKE)
#undef ZD_TAKE
    return o;
}

Settings settings_of(const Options& o, const Settings& file) {
    Settings s = file;
#define ZD_TAKE(name) s.name = o.name;
    ZD_SHARED_SETTINGS(ZD_TAKE)
#undef ZD_TAKE
    return s;
}

// Only a settings file, or none, is replaced: a file that could not be read
// or does not read as settings may be anything the player keeps.
int write_settings(const std::string& path, const SettingsFile& file, const Settings& s) {
    if (!file.refusal.empty()) {
        std::fprintf(stderr, "zeltrona: %s is not replaced: %s\n", shown(path, kShownPath).c_str(), file.refusal.c_str());
        return 2;
    }
    int error = 0;
    if (!write_user_file(path, settings_text(s), error)) {
        say_cannot_write(path, error);
        return kStatusWriteFailed;
    }
    std::printf("zeltrona: wrote %s\n", shown(path, kShownPath).c_str());
    return 0;
}

int say_no_level(const std::string& path, int count, int level) {
    std::fprintf(stderr, "zeltrona: pack %s has %d level%s; there is no level %d\n", shown(path.empty() ? "." : path, kShownPath).c_str(),
                 count, count == 1 ? "" : "s", level);
    return 2;
}

// Opens the pack, or says on one line what is wrong with it (status 2).
int open_pack_or_say(const std::string& path, int level, Pack& pack) {
    if (const std::string why = open_pack(path, pack); !why.empty()) {
        std::fprintf(stderr, "zeltrona: %s\n", why.c_str());
        return 2;
    }
    if (level > level_count(pack)) return say_no_level(path, level_count(pack), level);
    return 0;
}

// What a run ended early by a stop signal returns, else `status`.
int unless_stopped(int status) {
    const int n = stop_signal();
    return n ? 128 + n : status;
}

#if ZD_HAVE_WINDOW
WindowOptions window_options(const Options& o, const Settings& s) {
    WindowOptions w;
    w.fps = o.fps;
    w.scale = o.scale;
    w.fullscreen = o.fullscreen;
    w.mute = o.mute;
    w.squarePixels = o.squarePixels;
    w.ignoreKeyboard = !o.replay.empty();
    w.speed = o.speed;
    w.volume = o.volume;
    w.bindings = s.bindings;
#ifdef ZD_APP_ID
    w.windowClass = ZD_APP_ID;
#endif
    return w;
}

// The window opens where it was left, unless a scale or fullscreen is asked for.
WindowOptions placed(WindowOptions w) {
    std::string text;
    if (os::read_file(window_place_path(), 4096, text).error) return w;
    w.place = read_window_place(text);
    if (w.place.known && w.place.fullscreen && w.scale == 0) w.fullscreen = true;
    return w;
}

void remember_place() {
    WindowPlace place;
    if (!windowHost.place || !windowHost.place(place)) return;
    int error = 0;
    if (!write_user_file(window_place_path(), window_place_text(place), error))
        std::fprintf(stderr, "zeltrona: the window's place is not kept: %s\n", os::error_text(error).c_str());
}

int setup_keys(const Options& o, const std::string& path, const SettingsFile& file, Settings s) {
    if (!file.refusal.empty()) return write_settings(path, file, s);  // before asking for anything
    int status = 0;
    bool done = false;
    try {
        use_sdl_host(window_options(o, s));
        done = setup_keys_in_window(s.bindings);
    } catch (const FatalError& error) {
        sdl_host_report_fatal(error);
        status = 1;
    } catch (const ProgramExit& exit) {  // the window closed
        status = exit.status;
    }
    sdl_host_shutdown();
    if (done) return write_settings(path, file, s);
    std::fprintf(stderr, "zeltrona: the key setup did not finish; nothing was saved\n");
    return status ? status : 1;
}

int run_window(const Options& o, const Pack& pack, const std::string& settingsPath, const SettingsFile& file,
               const Settings& settings) {
    LevelScripts scripts;
    if (!o.replay.empty() && !load_level_scripts_or_say(o.replay, scripts)) return 2;
    // A level chosen plays alone, and so does level 1 with a replay of one
    // level's keys; else a pack goes from its first level to its last.
    PackPlay play;
    play.pack = &pack;
    play.first = o.level ? o.level : 1;
    play.last = o.level || o.watch || (!o.replay.empty() && !scripts.marked) ? play.first : level_count(pack);
    GameData data = pack.data;
    RunFiles files;
    files.data = &data;
    files.keyOption = "--replay";
    files.keyScript = o.replay;
    if (!o.record.empty()) files.outputs.push_back({"--record", o.record, {}});
    files.kept = {{"the settings file in use", settingsPath}, {"the quicksave", quicksave_path()}, {"the levels won", wins_path()},
                  {"the window's place", window_place_path()}};
    for (int slot = 2; slot <= kSaveSlots; ++slot)
        files.kept.push_back({"a quicksave", quicksave_path() + "-" + std::to_string(slot)});
    for (data.level = play.first; data.level <= play.last; ++data.level) {
        if (const int status = refuse_clashes(files)) return status;
        if (!o.replay.empty()) say_if_other_data(level_keys(scripts, data.level), o.replay, data);
    }
    if (const int status = open_run_outputs(files)) return status;
    std::FILE* record = nullptr;
    if (!o.record.empty()) {
        // The keys themselves go in at the end, once the timeline finally
        // played is known; the first line now tells whether the file takes them.
        record = files.outputs[0].out.file;
        errno = 0;
        std::fputs(kRecordingTitle, record);
        if (std::fflush(record) != 0 || std::ferror(record)) {
            say_cannot_write(o.record, errno ? errno : EIO);
            abandon_run_outputs(files);
            return kStatusWriteFailed;
        }
    }
    const WindowOptions w = placed(window_options(o, settings));
    if (!o.replay.empty()) play.replay = &scripts;
    play.player.assists = o.replay.empty();
    play.player.endScreen = o.replay.empty() && !o.quitAtEnd && !o.watch;  // the watch waits at the end itself
    play.player.pauseUnfocused = o.pauseUnfocused;
    play.player.window = w;
    play.player.settingsPath = settingsPath;
    play.player.fileSettings = file.settings;
    play.player.settingsRefusal = file.refusal;
    play.player.savePath = quicksave_path();
    play.player.timer = o.timer;
    play.player.speed = o.speed;
    play.player.bindings = settings.bindings;
    play.player.fromColumn = o.fromColumn;
    if (o.watch) play.watch = play_watched;
    play.winsPath = wins_path();
    play.report = sdl_host_report_fatal;
    play.closed = sdl_host_closed;
    PackPlayed played;
    try {
        use_sdl_host(w);
        play_pack_levels(play, played);
    } catch (const FatalError& error) {  // no window to play in
        sdl_host_report_fatal(error);
    } catch (const ProgramExit& exit) {  // a signal before the game began
        played.status = exit.status;
    }
    remember_place();
    sdl_host_shutdown();
    if (played.ends.empty()) played.recording = player_recording();  // no game began: its header alone
    if (!played.winError.empty())
        std::fprintf(stderr, "zeltrona: cannot remember the level won in %s: %s\n", shown(wins_path(), kShownPath).c_str(),
                     played.winError.c_str());
    if (record) {
        errno = 0;  // the write's own reason, not one left from the game
        if (std::fputs(played.recording.c_str() + std::strlen(kRecordingTitle), record) < 0)
            files.outputs[0].out.error = errno ? errno : EIO;
    }
    if (!o.watch) std::fputs(pack_played_text(play, played).c_str(), stdout);  // the watch says each
    return close_run_outputs(files, finish_stdout(played.status));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a signal from here on ends the run at its first
    // safe point, with every output whole.
    catch_stop_signals();
    const Options o = parse_options(argc, argv);
    if (!o.error.empty()) {
        std::fprintf(stderr, "zeltrona: %s\n(zeltrona --help lists the options)\n", shown(o.error, 300).c_str());
        return 2;
    }
    errno = 0;
    if (o.help) {
        std::fputs(usage_text(settings_path()).c_str(), stdout);
        return unless_stopped(finish_stdout(0));
    }
    if (o.version) {
        std::printf("zeltrona %s\n", ZD_VERSION);
        return unless_stopped(finish_stdout(0));
    }
    // Every other path stays the user's, taken from the folder the command
    // started in: the game reads its own files from dataDir by name.
    if (o.check) {
        const std::string dir = !o.dataDir.empty() ? o.dataDir : !o.checkDir.empty() ? o.checkDir : ".";
        if (os::kind_of(dir) != os::Kind::File && os::kind_of(os::join_path(dir, kManifestName)) == os::Kind::Missing) {
            if (o.level > 1) return say_no_level(dir, 1, o.level);
            return unless_stopped(finish_stdout(check_level(dir, std::cout)));
        }
        Pack pack;
        if (const int status = open_pack_or_say(dir, o.level, pack)) return status;
        return unless_stopped(finish_stdout(check_pack(pack, o.level, std::cout)));
    }
    const std::string dataDir = o.dataDir.empty() ? default_data_dir() : o.dataDir;
    int folderError = 0;
    const os::Kind dataKind = dataDir.empty() ? os::Kind::Folder : os::kind_of(dataDir, &folderError);
    if (dataKind != os::Kind::Folder && dataKind != os::Kind::File && !folderError) folderError = ENOTDIR;
    if (folderError) {
        std::fprintf(stderr, "zeltrona: cannot read the data folder %s: %s\n", shown(dataDir, kShownPath).c_str(),
                     os::error_text(folderError).c_str());
        return 2;
    }
    Pack pack;
    if (const int status = open_pack_or_say(dataDir, o.level, pack)) return status;
    if (o.watch && pack.zip) {  // a zip's files are not the ones a maker saves
        std::fprintf(stderr, "zeltrona: --watch plays a level in a folder, not in a zip\n");
        return 2;
    }
    if (o.headless) {
        HeadlessOptions run = o.run;
        run.dataDir = dataDir;
        run.level = o.level;
        return run_pack_headless(run, pack);
    }
#if !ZD_HAVE_WINDOW && ZD_WINDOW_PROGRAM
    // The window's program reads the settings itself.
    if (!o.writeSettings) return exec_window_program(argv, o.dataDir.empty() ? dataDir : std::string());
#endif
    // The window's settings: the file's, under the command line's.
    const std::string settingsPath = o.settingsFile.empty() ? settings_path() : o.settingsFile;
    const SettingsFile file = load_settings(settingsPath);
    const Options merged = parse_options(argc, argv, with_settings(file.settings));
    const Settings settings = settings_of(merged, file.settings);
    if (merged.writeSettings) return finish_stdout(write_settings(settingsPath, file, settings));
#if ZD_HAVE_WINDOW
    if (merged.setupKeys) return finish_stdout(setup_keys(merged, settingsPath, file, settings));
    return run_window(merged, pack, settingsPath, file, settings);
#else
    std::fprintf(stderr, "zeltrona: this build has no window; use --headless\n");
    return 2;
#endif
}
