#include "player/player.h"

#include <algorithm>

#include "player/player_room.h"
#include "player/start_column.h"
#include "run/game.h"
#include "run/timeline.h"

PlayerRoom room;

namespace {

constexpr double kStartHeldSeconds = 0.75;  // the pause button held this long opens the menu

// Pause, and the pause button held for the menu: true when the menu was open.
bool pause_actions(const ActionInput& in) {
    if (pressed_odd(in, Action::Pause)) {
        if (room.pauseHeldFrom < 0) room.pausedBefore = room.paused;
        room.paused = !room.paused;
        if (room.paused) {
            room.facts.paused = true;
            hold_sound();
        } else {
            room.ph.drop_keys();  // what was pressed meanwhile was not meant for the game
        }
    }
    if (!held(in, Action::Pause)) {
        room.pauseHeldFrom = -1;
        room.holdOpenedMenu = false;
        return false;
    }
    const double now = room.ph.seconds();
    if (room.pauseHeldFrom < 0) room.pauseHeldFrom = now;
    if (now - room.pauseHeldFrom >= kStartHeldSeconds && !room.holdOpenedMenu) {
        room.holdOpenedMenu = true;  // once a hold
        room.paused = room.pausedBefore;
        open_menu();
        return true;
    }
    return false;
}

// Held while the window has not the keyboard, when the player asked so.
void focus_actions(const ActionInput& in) {
    const bool away = room.opts.pauseUnfocused && in.unfocused;
    if (away == room.heldAway) return;
    room.heldAway = away;
    if (away) {
        room.facts.paused = true;
        hold_sound();
    } else {
        room.ph.drop_keys();
    }
}

// The host actions between frames; pausing and rewinding hold the frame loop here.
void frame_actions() {
    for (;;) {
        room.where = Where::Play;
        const ActionInput in = room.ph.poll();
        if (in.heldAway) room.facts.paused = true;
        if (pressed_odd(in, Action::Help)) room.helpShown = !room.helpShown;
        if (pressed_odd(in, Action::Timer)) room.timerShown = !room.timerShown;
        if (hit(in, Action::Menu)) {
            open_menu();
            continue;  // the input of before the menu is spent
        }
        if (pause_actions(in)) continue;
        focus_actions(in);
        const bool assists = room.opts.assists;
        if (!assists && (hit(in, Action::Quicksave) || hit(in, Action::Quickload) || held(in, Action::Rewind)))
            say("not in a replay");
        const bool saves = saves_here();
        if (assists && !saves && (hit(in, Action::Quicksave) || hit(in, Action::Quickload))) say("no saves with --from");
        if (saves && hit(in, Action::Quicksave)) quicksave();
        if (saves && hit(in, Action::Quickload)) quickload();
        if (hit(in, Action::Screenshot)) take_screenshot();
        const bool rewinding = assists && held(in, Action::Rewind);
        if (rewinding) rewind_once();
        else room.rewindHeld = room.heldAtLoad = 0;
        refresh();
        if (rewinding) {
            room.ph.present();
            room.ph.wait_frame();
        } else if (room.paused || room.heldAway) {
            room.ph.present();
            room.ph.wait_a_while();
        } else {
            return;
        }
    }
}

// A point of the run kept aside: its state and the timeline's keys.
struct Aside {
    Snapshot state;
    std::vector<ScriptKey> keys;
};
std::unique_ptr<Aside> aside;  // where the run goes on from at the next frame

void put_aside(Aside& a) {
    save_snapshot(a.state);
    a.keys = timeline_keys();
}

void take_back(Aside& a) {
    restore_snapshot(a.state);
    set_timeline_keys(std::move(a.keys));
}

void take_up_aside() {
    take_back(*aside);
    aside.reset();
    refresh();
    room.ph.present();
}

// On the title and in the closing wait: what can be done there, and a word
// for what cannot.
void waiting_actions(bool closing) {
    room.where = closing ? Where::Closing : Where::Title;
    const ActionInput in = room.ph.poll();
    const bool assists = room.opts.assists;
    if (pressed_odd(in, Action::Help)) room.helpShown = !room.helpShown;
    if (pressed_odd(in, Action::Timer)) room.timerShown = !room.timerShown;
    if (hit(in, Action::Menu)) {
        open_menu();
        if (going_on()) return;
    }
    if (hit(in, Action::Pause)) say(closing ? "the game is over: nothing to pause" : "nothing to pause on the title");
    if (hit(in, Action::Quicksave))
        say(!assists ? "not in a replay" : closing ? "the game is over: nothing to save" : "nothing to save yet");
    if (hit(in, Action::Screenshot)) take_screenshot();
    if (!assists && (hit(in, Action::Quickload) || hit(in, Action::Rewind))) say("not in a replay");
    if (hit(in, Action::Quickload) && saves_here() && move_run(quickload)) return;
    if (!closing && assists && hit(in, Action::Rewind)) say("nothing to rewind yet");
    // Back from the closing text to a point between frames, where the frame loop goes on.
    if (closing && assists && held(in, Action::Rewind) && move_run(rewind_once)) return;
    if (!held(in, Action::Rewind)) room.rewindHeld = room.heldAtLoad = 0;
    refresh();
}

void on_title_shown() {
    if (rerunning()) return;
    give_icon();
    refresh();
}

void on_frame_begin() {
    frame_actions();
    if (room.opts.assists) rewind_note_point(room.rewinds);
    refresh();
}

void on_key_read() {
    if (sessionState.onTitle && !rerunning()) waiting_actions(false);
}

void on_key_wait() {
    if (closingText && !rerunning()) waiting_actions(true);
}

void on_tone(int16 frequency, int ticks) {
    if (room.opts.assists && !rerunning()) rewind_note_tone(room.rewinds, frequency, ticks);
}

void on_program_ending() {
    room.facts.end = closingText;
    if (room.opts.endScreen && !rerunning()) end_screen();
}

}  // namespace

bool saves_here() { return room.opts.assists && room.opts.fromColumn < 0 && !room.opts.savePath.empty(); }

bool move_run(bool (*act)()) {
    if (room.where == Where::Play) return act();
    // On the title and in the closing wait the game is not between frames,
    // and its own way out of the wait is still to run: the point the act
    // comes to is set aside, the game's state put back, and the run goes on
    // from that point once the game has left the wait.
    auto here = std::make_unique<Aside>();
    put_aside(*here);
    if (!act()) return false;  // nothing changed
    aside = std::make_unique<Aside>();
    put_aside(*aside);
    take_back(*here);
    go_on_between_frames(take_up_aside);
    if (room.where == Where::Title && keys_waiting() == 0) push_key(Key{' ', 0});  // a key ends the title
    return true;
}

void begin_player(const PlayerOptions& options, const WindowHost& host) {
    room.opts = options;
    room.ph = host;
    room.facts = RunFacts{};
    room.facts.speed = options.speed;
    room.facts.watched = options.watched;
    room.facts.fromColumn = options.fromColumn;
    rewind_clear(room.rewinds);
    room.undo.reset();
    aside.reset();
    room.where = Where::Title;
    room.slot = 1;
    room.paused = room.heldAway = room.helpShown = false;
    room.timerShown = options.timer;
    room.rewindHeld = room.heldAtLoad = 0;
    room.pauseHeldFrom = -1;
    room.holdOpenedMenu = false;
    room.message.clear();
    room.panel.clear();
    room.menuDepth = 0;
    room.closeMenus = false;
    room.chosenLevel = 0;
    room.quit = false;
    room.anythingShown = false;
    observers.watch(Watcher::Player, Observer{.title_shown = on_title_shown,
                                              .frame_begin = on_frame_begin,
                                              .program_ending = on_program_ending,
                                              .key_read = on_key_read,
                                              .tone_queued = on_tone,
                                              .key_wait = on_key_wait});
    start_levels_at_column(options.fromColumn);
}

void end_player() {
    observers.watch(Watcher::Player, Observer{});
    aside.reset();
    rewind_clear(room.rewinds);
    room.undo.reset();
}

RunFacts player_facts() {
    RunFacts f = room.facts;
    f.frames = sessionState.frame;
    f.end = closingText ? closingText : room.facts.end;
    f.data = DataName{room.opts.data, room.opts.level};
    return f;
}

std::string player_recording() { return recording_header(player_facts()) + key_script_text(timeline_keys()); }

int player_chosen_level() { return room.chosenLevel; }
bool player_quit() { return room.quit; }

PlayerOptions player_options() { return room.opts; }
