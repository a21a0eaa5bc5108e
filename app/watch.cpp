#include "app/watch.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/run_files.h"
#include "os/os.h"
#include "player/save_file.h"
#include "player/start_column.h"
#include "player/window_player.h"
#include "platform/game_file_names.h"
#include "platform/window.h"
#include "run/game.h"
#include "run/run_state.h"
#include "state/game_state.h"

namespace {

constexpr double kLookEvery = 0.2;       // seconds between looks at the files
constexpr double kSettleSeconds = 0.05;  // a save writes its files one by one: the change must hold this long
constexpr int kTextWidth = 38;           // overlay columns used, a margin each side

// Thrown out of a run, from the window's poll, when its files changed.
struct FilesChanged {};

struct Picture {
    std::uint8_t screen[kScreenH][kScreenW] = {};
    std::uint8_t palette[256][3] = {};
    bool graphics = false;
};

struct WatchState {
    const GameData* data = nullptr;
    std::vector<std::string> paths;       // the level's files on the disk
    std::vector<os::FileStamp> started;   // as the run started
    std::vector<os::FileStamp> seen;      // a change seen, waiting to hold
    bool settling = false;
    double nextLook = 0;
    WindowHost window;  // the host's own table, under the watch's poll
    bool passTitle = false;  // no replay gives the title its key
    bool ended = false;      // the game ended ("well done", "game over")
    std::optional<FatalError> fatal;
};

WatchState w;
Picture lastPicture;

std::vector<os::FileStamp> stamps_now() {
    std::vector<os::FileStamp> now;
    now.reserve(w.paths.size());
    for (const std::string& p : w.paths) now.push_back(os::file_stamp(p));
    return now;
}

void start_watching() {
    w.started = stamps_now();
    w.settling = false;
    w.nextLook = w.window.seconds() + kLookEvery;
}

// True once the files differ from the run's start and have held still a moment.
bool files_changed() {
    const double t = w.window.seconds();
    if (t < w.nextLook) return false;
    std::vector<os::FileStamp> now = stamps_now();
    const bool held = w.settling && now == w.seen;
    w.settling = now != w.started;
    w.seen = std::move(now);
    w.nextLook = t + (w.settling ? kSettleSeconds : kLookEvery);
    return held && w.settling;
}

std::string changed_names() {
    std::string names;
    for (std::size_t i = 0; i < w.paths.size(); ++i)
        if (i < w.seen.size() && !(w.seen[i] == w.started[i])) names += (names.empty() ? "" : ", ") + w.paths[i];
    return names;
}

void say(const std::string& line, std::FILE* to = stdout) {
    std::fprintf(to, "zeltrona: %s\n", line.c_str());
    std::fflush(to);
}

ActionInput watched_poll() {
    if (files_changed()) throw FilesChanged{};
    return w.window.poll();
}

// The watch sees each mark last, where the level is as the run has it.
void on_level_loaded() {
    if (start_column_refused()) say(start_refused_text());
    const int prizes = game.prizesLeft;
    say(data_label(*w.data) + ": the player starts at column " + std::to_string(game.playerCol) + ", row " +
        std::to_string(game.playerRow) + "; " + std::to_string(prizes) + (prizes == 1 ? " prize" : " prizes"));
}

// A maker came to see the level, not the title.
void on_title_shown() {
    if (w.passTitle) push_key(Key{' ', 0});
}

void on_program_ending() { w.ended = true; }

void watch_the_run() {
    observers.watch(Watcher::Probe, Observer{.level_loaded = on_level_loaded,
                                             .title_shown = on_title_shown,
                                             .program_ending = on_program_ending});
}

void note_fatal(const FatalError& error) { w.fatal = error; }

void keep_picture() {
    std::memcpy(lastPicture.screen, machine.screen, sizeof machine.screen);
    std::memcpy(lastPicture.palette, machine.palette, sizeof machine.palette);
    lastPicture.graphics = machine.graphicsMode;
}

// The run failed before it drew anything: the last run's picture, or a black one.
void picture_back() {
    if (machine.graphicsMode) return;
    set_graphics_mode();
    if (!lastPicture.graphics) return;
    std::memcpy(machine.screen, lastPicture.screen, sizeof machine.screen);
    std::memcpy(machine.palette, lastPicture.palette, sizeof machine.palette);
}

// Words of `text` on lines of at most kTextWidth, from `row` on.
void add_wrapped(std::vector<OverlayLine>& lines, const std::string& text, int& row) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > kTextWidth) {  // a path longer than a line
            if (!line.empty()) lines.push_back({line, 1, row++});
            lines.push_back({word.substr(0, kTextWidth), 1, row++});
            line.clear();
            word.erase(0, kTextWidth);
        }
        if (!line.empty() && line.size() + 1 + word.size() > kTextWidth) {
            lines.push_back({line, 1, row++});
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back({line, 1, row++});
}

void show(const std::vector<OverlayLine>& lines) {
    w.window.show(lines, "");
    w.window.present();
}

// Until a save of the level's files: the window lives meanwhile, and its
// close or a signal ends the program (ProgramExit).
void wait_for_save() {
    while (!files_changed()) {
        w.window.poll();
        w.window.wait_a_while();
    }
}

void show_fatal(const FatalError& error) {
    const std::string text = std::string(error.message) + (error.detail.empty() ? "" : " (" + error.detail + ")");
    say(text + "; waiting for the next save", stderr);
    picture_back();
    std::vector<OverlayLine> lines;
    int row = 2;
    add_wrapped(lines, text, row);
    ++row;
    add_wrapped(lines, "waiting for the next save", row);
    show(lines);
}

// After the game's end: a key or pad button plays again, as does a save.
void wait_for_key_or_save() {
    show({{"a key plays again; so does a save", 3, 23}});
    bool pad = false;
    int code = 0;
    for (;;) {
        if (w.window.next_press) {
            if (w.window.next_press(pad, code, kLookEvery)) return;
        } else {
            w.window.poll();
            w.window.wait_a_while();
        }
        if (files_changed()) return;
    }
}

}  // namespace

int play_watched(const GameData& data, const SessionOptions& session, PlayerOptions player) {
    w = WatchState{};
    lastPicture = Picture{};
    w.data = &data;
    for (const char* name : kGameFiles) w.paths.push_back(game_file_path(data, name));
    w.window = windowHost;
    w.passTitle = !session.replay;
    windowHost.poll = watched_poll;  // the player polls between frames, on the title and in waits
    player.watched = true;
    for (bool first = true;; first = false) {
        try {
            if (!first) {
                keep_picture();
                end_window_player();
                end_timeline();
                end_session();
                reset_run();
                if (w.window.new_run) w.window.new_run();
            }
            start_watching();
            player.data = data_fingerprint(data);
            begin_session(session);
            begin_timeline();
            begin_window_player(player);
            watch_the_run();
            w.ended = false;
            w.fatal.reset();
            const int status = run_program(note_fatal);
            if (w.fatal) {
                show_fatal(*w.fatal);
                wait_for_save();
            } else if (w.ended) {
                std::printf("%s\n", end_line(player_facts()).c_str());
                std::fflush(stdout);
                wait_for_key_or_save();
            } else {
                return status;  // the window closed, a signal, a failed write
            }
        } catch (const FilesChanged&) {
        } catch (const ProgramExit& exit) {  // in a wait between runs
            return exit.status;
        }
        if (w.settling) say(changed_names() + " changed; the level starts again");
    }
}
