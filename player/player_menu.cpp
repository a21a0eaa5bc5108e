// The menus: the one the menu key opens (resume, the save slot, save, load,
// undo the load, restart, levels, settings, quit), its settings and keys,
// and the screen after the closing text. Each holds the game while it is
// open and draws itself as a panel over the picture.
#include <algorithm>

#include "os/os.h"
#include "player/menu.h"
#include "player/player_room.h"
#include "player/window_player.h"

namespace {

enum Id {
    kResume, kSlot, kSave, kLoad, kUndo, kRestart, kLevels, kSettings, kQuit,
    kVolume, kMute, kScale, kFullscreen, kSquarePixels, kSpeed, kPauseUnfocused, kKeys, kBack,
    kPlayAgain, kNextLevel,
    kLevel = 1000,   // + the level's number
    kAction = 2000,  // + the action
};

const char* yes_no(bool on) { return on ? "yes" : "no"; }

// Opened menus turn the keys to moving in them, and back when the last closes.
struct MenuOpen {
    MenuOpen() {
        if (room.menuDepth++ == 0 && room.ph.menu_keys) room.ph.menu_keys(true);
    }
    ~MenuOpen() {
        if (--room.menuDepth > 0) return;
        if (room.ph.menu_keys) room.ph.menu_keys(false);
        room.panel.clear();
        room.closeMenus = false;
        if (room.ph.drop_keys) room.ph.drop_keys();
    }
    MenuOpen(const MenuOpen&) = delete;
    MenuOpen& operator=(const MenuOpen&) = delete;
};

void draw(const Menu& menu) {
    Menu shown = menu;
    if (!room.message.empty() && room.ph.seconds() < room.messageUntil) shown.note = room.message;
    room.panel = menu_lines(shown);
    refresh();
    room.ph.present();
}

// Runs `menu` until `act` says it closes (false), it is left by going
// back, or every menu closes. `act` may change the menu.
template <typename Act>
void run_menu(Menu& menu, Act act) {
    MenuOpen open;
    draw(menu);
    for (;;) {
        room.ph.wait_a_while();
        const ActionInput in = room.ph.poll();
        if (hit(in, Action::Menu) || hit(in, Action::Pause)) room.closeMenus = true;
        if (hit(in, Action::Screenshot)) take_screenshot();
        const int before = menu.selected;
        MenuEvent e = menu_input(menu, in);
        if (e.move == MenuMove::None && hit(in, Action::Rewind)) e.move = MenuMove::Back;
        if (room.closeMenus || e.move == MenuMove::Back) return;
        // A move alone goes to `act` too, for the note on the item now selected.
        if ((e.move != MenuMove::None || menu.selected != before) && !act(menu, e)) return;
        if (going_on()) room.closeMenus = true;  // the run goes on from another point: the game leaves its wait
        if (room.closeMenus) return;
        draw(menu);
    }
}

// ---------------------------------------------------------------- settings

// Keeps a changed setting in the settings file, the file's other lines as
// they were: what the command line set for this run alone stays out.
void keep_settings() {
    if (room.opts.settingsPath.empty()) return;
    if (!room.opts.settingsRefusal.empty()) {
        say("not kept: the settings file " + room.opts.settingsRefusal);
        return;
    }
    int error = 0;
    if (!write_user_file(room.opts.settingsPath, settings_text(room.opts.fileSettings), error))
        say("settings not kept: " + os::error_text(error));
}

bool fullscreen_now() {
    WindowPlace place;
    if (room.ph.place && room.ph.place(place)) return place.fullscreen;
    return room.opts.window.fullscreen;
}

Menu settings_menu() {
    const WindowOptions& w = room.opts.window;
    const unsigned can = room.ph.apply ? room.ph.settable : 0;
    Menu m;
    m.title = "settings";
    auto add = [&](unsigned need, int id, const char* label, std::string value) {
        if (!need || (can & need)) m.items.push_back(MenuItem{id, label, std::move(value)});
    };
    add(kSetVolume, kVolume, "volume", std::to_string(w.volume) + " %");
    add(kSetVolume, kMute, "mute", yes_no(w.mute));
    add(kSetScale, kScale, "scale", w.scale == 0 ? "largest" : std::to_string(w.scale) + "x");
    add(kSetFullscreen, kFullscreen, "fullscreen", yes_no(fullscreen_now()));
    add(kSetSquarePixels, kSquarePixels, "square pixels", yes_no(w.squarePixels));
    add(kSetSpeed, kSpeed, "speed", std::to_string(w.speed) + " %");
    add(0, kPauseUnfocused, "pause when unfocused", yes_no(room.opts.pauseUnfocused));
    if (room.ph.next_press) add(kSetBindings, kKeys, "keys", "");
    add(0, kBack, "back", "");
    return m;
}

// One step of a setting: -1, +1, or 0 for choosing it (the next value, round).
void change(int id, int step) {
    WindowOptions& w = room.opts.window;
    Settings& file = room.opts.fileSettings;
    auto stepped = [&](int value, int low, int high, int by) {
        if (step == 0) return value + by > high ? low : value + by;
        return std::clamp(value + step * by, low, high);
    };
    switch (id) {
        case kVolume: file.volume = w.volume = stepped(w.volume, 0, 100, 10); break;
        case kMute: file.mute = w.mute = !w.mute; break;
        case kScale: file.scale = w.scale = stepped(w.scale, 0, 16, 1); break;
        case kFullscreen: file.fullscreen = w.fullscreen = !fullscreen_now(); break;
        case kSquarePixels: file.squarePixels = w.squarePixels = !w.squarePixels; break;
        case kSpeed:
            file.speed = w.speed = room.opts.speed = stepped(w.speed, 25, 100, 5);
            room.facts.speed = std::min(room.facts.speed, w.speed);  // the slowest counts
            break;
        case kPauseUnfocused: file.pauseUnfocused = room.opts.pauseUnfocused = !room.opts.pauseUnfocused; break;
        default: return;
    }
    if (id != kPauseUnfocused && room.ph.apply) room.ph.apply(w);
    keep_settings();
}

Menu keys_menu() {
    Menu m;
    m.title = "keys";
    const Bindings& b = room.opts.window.bindings;
    for (int a = 0; a < kActionCount; ++a) {
        std::string label = action_name(static_cast<Action>(a));
        label.resize(11, ' ');
        m.items.push_back(MenuItem{kAction + a, label + key_list(b.keys[a], false), ""});
    }
    m.items.push_back(MenuItem{kBack, "back", ""});
    return m;
}

std::string keys_note(int id) {
    if (id < kAction) return "";
    const Bindings& b = room.opts.window.bindings;
    return std::string(action_help(static_cast<Action>(id - kAction))) + ": " + key_list(b.keys[id - kAction], false) +
           " / " + key_list(b.pads[id - kAction], true);
}

void open_keys() {
    Menu m = keys_menu();
    m.note = keys_note(selected_id(m));
    run_menu(m, [](Menu& menu, const MenuEvent& e) {
        if (e.id == kBack && e.move == MenuMove::Choose) return false;
        if (e.id >= kAction && e.move == MenuMove::Choose) {
            Bindings b = room.opts.window.bindings;
            std::vector<int> noKeys, noPads;
            const bool answered = ask_action_keys(room.ph, b, static_cast<Action>(e.id - kAction), "", noKeys, noPads);
            room.anythingShown = false;  // the question showed past the player's own text
            if (answered) {
                room.opts.window.bindings = room.opts.bindings = room.opts.fileSettings.bindings = b;
                if (room.ph.apply) room.ph.apply(room.opts.window);
                keep_settings();
            }
            const int at = menu.selected;
            menu = keys_menu();
            menu.selected = at;
        }
        menu.note = keys_note(selected_id(menu));
        return true;
    });
}

void open_settings() {
    Menu m = settings_menu();
    run_menu(m, [](Menu& menu, const MenuEvent& e) {
        if (e.move == MenuMove::None) return true;
        if (e.id == kBack) return e.move != MenuMove::Choose;
        if (e.id == kKeys) {
            if (e.move == MenuMove::Choose) open_keys();
        } else {
            change(e.id, e.move == MenuMove::Less ? -1 : e.move == MenuMove::More ? 1 : 0);
        }
        const int at = selected_id(menu);
        menu = settings_menu();
        select_id(menu, at);
        return true;
    });
}

// ---------------------------------------------------------------- levels

std::string level_title(int level) {
    const std::vector<std::string>& titles = room.opts.levels;
    if (level <= static_cast<int>(titles.size()) && !titles[static_cast<std::size_t>(level - 1)].empty())
        return titles[static_cast<std::size_t>(level - 1)];
    return "level " + std::to_string(level);
}

int level_count() { return std::max<int>(1, static_cast<int>(room.opts.levels.size())); }

// The level chosen: this one again from its start, or another, for which
// the run ends and whoever started it starts that one.
void play_level(int level) {
    if (level == room.opts.level) {
        move_run(restart_level);
        return;
    }
    room.chosenLevel = level;
    throw ProgramExit{0};
}

void open_levels() {
    Menu m;
    m.title = "levels";
    constexpr std::size_t kRoom = kMenuWidth - 6, kNow = 6;  // an item's text, and " (now)"
    for (int l = 1; l <= level_count(); ++l) {
        std::string title = level_title(l);
        const std::size_t most = l == room.opts.level ? kRoom - kNow : kRoom;
        if (title.size() > most) title = title.substr(0, most - 2) + "..";
        m.items.push_back(MenuItem{kLevel + l, title + (l == room.opts.level ? " (now)" : ""), ""});
    }
    m.items.push_back(MenuItem{kBack, "back", ""});
    select_id(m, kLevel + room.opts.level);
    run_menu(m, [](Menu&, const MenuEvent& e) {
        if (e.move != MenuMove::Choose) return true;
        if (e.id > kLevel) play_level(e.id - kLevel);
        room.closeMenus = e.id > kLevel;
        return false;
    });
}

// ---------------------------------------------------------------- the menu

Menu main_menu() {
    const bool assists = room.opts.assists;
    Menu m;
    m.title = "menu";
    auto add = [&](int id, const char* label, std::string value = "") { m.items.push_back(MenuItem{id, label, std::move(value)}); };
    add(kResume, room.where == Where::Title ? "back to the title" : "resume");
    if (saves_here()) {
        add(kSlot, "save slot", std::to_string(room.slot));
        if (room.where == Where::Play) add(kSave, "save the game");
        add(kLoad, "load the saved game");
    }
    if (saves_here() && room.undo) add(kUndo, "undo the load");
    if (assists && room.opts.fromColumn < 0) {  // a new game starts where the level puts the player
        add(kRestart, "restart the level");
        add(kLevels, "choose a level");
    }
    if (room.ph.apply) add(kSettings, "settings");  // a host that takes none has settings of its own
    add(kQuit, "quit");
    return m;
}

std::string main_note(int id) { return id == kSlot ? "slot " + std::to_string(room.slot) + ": " + slot_note(room.slot) : ""; }

// What the main menu's choice does; false closes the menu.
bool main_act(Menu& menu, const MenuEvent& e) {
    if (e.id == kSlot && e.move != MenuMove::None) {
        const int step = e.move == MenuMove::Less ? -1 : 1;
        room.slot = (room.slot - 1 + step + kSaveSlots) % kSaveSlots + 1;
    } else if (e.move == MenuMove::Choose) {
        switch (e.id) {
            case kResume: return false;
            case kSave: quicksave(); return false;
            case kLoad:
                if (move_run(quickload)) return false;
                break;  // why it did not load shows here
            case kUndo: move_run(undo_load); return false;
            case kRestart: move_run(restart_level); return false;
            case kLevels: open_levels(); break;
            case kSettings: open_settings(); break;
            case kQuit:
                room.quit = true;
                throw ProgramExit{0};
            default: break;
        }
    }
    const int at = selected_id(menu);
    menu = main_menu();
    select_id(menu, at);
    menu.note = main_note(selected_id(menu));
    return true;
}

}  // namespace

void open_menu() {
    room.message.clear();  // the menu's note says only what happens in it
    if (room.where == Where::Play) room.facts.paused = true;  // the game holds as in a pause
    hold_sound();
    Menu m = main_menu();
    run_menu(m, main_act);
    refresh();
}

void end_screen() {
    room.where = Where::End;
    Menu m;
    m.title = std::string(closingText ? closingText : "the end") + " in " + format_timer(sessionState.frame);
    m.top = 15;  // below the closing text
    m.items.push_back(MenuItem{kPlayAgain, "play again", ""});
    if (room.opts.level < level_count()) m.items.push_back(MenuItem{kNextLevel, "next level", ""});
    m.items.push_back(MenuItem{kQuit, "quit", ""});
    MenuOpen open;
    draw(m);
    for (;;) {
        room.ph.wait_a_while();
        const ActionInput in = room.ph.poll();
        const bool assists = room.opts.assists;
        if (hit(in, Action::Screenshot)) take_screenshot();
        if (hit(in, Action::Pause)) say("the game is over: nothing to pause");
        if (hit(in, Action::Quicksave)) say("the game is over: nothing to save");
        // A load and a rewind go back into the game, as over the closing text,
        // and playing again starts it anew: the game has ended, the run goes on.
        const MenuEvent e = menu_input(m, in);
        const bool again = e.move == MenuMove::Choose && e.id == kPlayAgain;
        if ((hit(in, Action::Quickload) && saves_here() && move_run(quickload)) ||
            (assists && held(in, Action::Rewind) && move_run(rewind_once)) || (again && move_run(restart_level))) {
            room.facts.end = nullptr;
            throw RunGoesOn{};
        }
        if (!assists && (hit(in, Action::Quickload) || hit(in, Action::Rewind))) say("not in a replay");
        if (!held(in, Action::Rewind)) room.rewindHeld = room.heldAtLoad = 0;
        if (e.move == MenuMove::Back || (e.move == MenuMove::Choose && e.id == kQuit)) {
            room.quit = true;
            break;
        }
        if (e.move == MenuMove::Choose && e.id == kNextLevel) play_level(room.opts.level + 1);
        draw(m);
    }
    room.panel.clear();
    refresh();
}
