/*
 * Plays levels in turn and gathers for each its end, its time and its recording. play_pack_levels
 * sets up one run per turn, reads the results while the run's state still stands, takes the run
 * down, and then decides on the next level: the one chosen in the menu, the following one after a
 * win, or none. Settings changed during a level travel on to the next. The text functions work
 * afterwards from what was gathered.
 */
#include "player/pack_play.h"

#include <algorithm>
#include <cstring>

#include "platform/stop_signal.h"
#include "player/level_wins.h"
#include "player/save_file.h"
#include "player/window_player.h"
#include "run/game.h"
#include "run/run_files.h"
#include "run/run_state.h"
#include "run/session.h"
#include "run/timeline.h"

namespace {

// Borrows end_line's way of writing a time and cuts the length of " in " off its front, so the two
// must change together.
std::string time_of(long frames) {
    RunFacts f;
    f.frames = frames;
    f.end = "";
    return end_line(f).substr(std::strlen(" in "));
}

// Null stands for a stopped run and counts as not won.
bool won(const char* end) { return end && std::strcmp(end, "well done") == 0; }

}  // namespace

// Winning the last level does not go on: level 3 of 3 fails the second test.
bool goes_on(const LevelEnd& e, const Pack& pack) { return won(e.end) && e.level < level_count(pack); }

std::string pack_end_text(const Pack& pack, const std::vector<LevelEnd>& ends) {
    std::string text;
    long all = 0;
    for (const LevelEnd& e : ends) {
        RunFacts f;
        f.frames = e.frames;
        f.end = e.end;
        text += level_label(pack, e.level) + ": " + end_line(f) + "\n";
        all += e.frames;
    }
    if (ends.empty()) return text;
    const LevelEnd& last = ends.back();
    const std::string name = "pack \"" + shown(pack_label(pack)) + "\"";
    // Only a win on the pack's last level makes it done; winning level 2 of 3 and stopping there
    // names level 2.
    if (won(last.end) && last.level == level_count(pack)) return text + name + " done in " + time_of(all) + "\n";
    return text + name + ": " + (last.end ? last.end : "stopped") + " at level " + std::to_string(last.level) + " in " +
           time_of(all) + "\n";
}

void play_pack_levels(const PackPlay& play, PackPlayed& out) {
    // Status is 1 from here on, so an exception out of the first level leaves a failure behind.
    out = PackPlayed{};
    const bool several = play.last > play.first;
    // The title stands once at the top; each level's own copy is cut off below.
    out.recording = kRecordingTitle;
    GameData data = play.pack->data;
    PlayerOptions carried = play.player;  // with the settings the menu changed
    int chosen = 0;                        // a level chosen in the menu, from 1
    bool quit = false;                     // the player quit: no next level
    int last = play.last;
    for (int level = play.first; level <= last; ++level) {
        // `chosen` is tested too because the menu may pick the first level again, or one before
        // it, where `level > play.first` is false.
        if (level > play.first || chosen) {  // the next level on a fresh machine, in the same window
            reset_run();
            if (windowHost.new_run) windowHost.new_run();
        }
        chosen = 0;
        data.level = level;
        use_game_data(data);
        SessionOptions session;
        if (play.replay) session.replay = &level_keys(*play.replay, level);
        PlayerOptions player = carried;
        player.data = data_fingerprint(data);
        player.level = level;
        // A negative column means none was asked for, and then the replay's own counts. `player`
        // is a fresh copy each turn, so this does not carry over to the next level.
        if (player.fromColumn < 0) player.fromColumn = session.replay ? session.replay->fromColumn : -1;
        if (several) player.levelName = "level " + std::to_string(level);
        player.levels.clear();  // the menu's choice and the end's next level
        // Read anew for each level, so one won a moment ago is already marked.
        for (const LevelChoice& c : pack_levels(*play.pack, play.winsPath)) {
            std::string title = level_label(*play.pack, c.level);
            if (title.empty()) title = "level " + std::to_string(c.level);
            player.levels.push_back(title + (c.won ? " (won)" : ""));
        }
        struct Ending {  // the observers go, whatever ended the run
            ~Ending() {
                end_window_player();
                end_timeline();
                end_session();
            }
        };
        {
            // Made before the run begins, so its destructor also covers an exception, and at the
            // end of this block it runs after the facts and the recording are read.
            Ending ending;
            if (play.watch) {
                out.status = play.watch(data, session, player);
            } else {
                begin_session(session);
                begin_timeline();
                begin_window_player(player);
                out.status = run_program(play.report);
                chosen = player_chosen_level();
                quit = player_quit();
                // Only these settings are carried on; the data, the level and its name are set
                // anew each turn.
                const PlayerOptions left = player_options();
                carried.window = left.window;
                carried.bindings = left.bindings;
                carried.speed = left.speed;
                carried.pauseUnfocused = left.pauseUnfocused;
                carried.fileSettings = left.fileSettings;
            }
            // Must come before the block closes, as player_facts reads the session's state.
            out.facts = player_facts();
            if (several) out.recording += level_mark_line(level);
            out.recording += player_recording().substr(std::strlen(kRecordingTitle));
        }
        out.ends.push_back({level, out.facts.end, out.facts.frames});
        if (out.status == 0 && won(out.facts.end) && !play.winsPath.empty()) {
            int error = 0;  // not being able to remember it is no reason to stop
            if (!remember_won(play.winsPath, player.data, level_label(*play.pack, level) + " of " + pack_label(*play.pack), error))
                out.winError = os::error_text(error);
        }
        if (chosen > 0 && chosen <= level_count(*play.pack) && out.status == 0 && !stop_signal()) {
            // With levels 1 to 1 asked for and 4 chosen, `level` becomes 3 and `last` 4, so the
            // loop's step lands on 4 and its test lets it in. `chosen` stays set over the
            // `continue` to bring the fresh machine.
            level = chosen - 1;  // the loop steps on to it
            last = std::max(last, chosen);
            continue;
        }
        // A choice not followed is forgotten, and the usual rules decide.
        chosen = 0;
        if (out.status != 0 || quit || (play.closed && play.closed()) || stop_signal() || !goes_on(out.ends.back(), *play.pack))
            break;
    }
}

std::string pack_played_text(const PackPlay& play, const PackPlayed& played) {
    if (played.status != 0 || played.ends.empty()) return {};
    if (play.last == play.first) return played.facts.end ? end_line(played.facts) + "\n" : std::string();
    // When the first level was stopped before its end, several levels give no text at all.
    return played.ends.front().end ? pack_end_text(*play.pack, played.ends) : std::string();
}
