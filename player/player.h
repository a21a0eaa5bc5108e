// What the window gives a player beyond the game's rules: pause, help, the
// timer, quicksaves in slots and loads that can be undone, rewind,
// screenshots, the menu (with the settings) and the screen after the end.
// It watches the run between frames (through the observers, before the
// session) and asks the window for input, text over the picture,
// presenting and waiting through the window interface's table, so tests
// play it headless with a table of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/run_facts.h"
#include "player/bindings.h"
#include "player/settings.h"

constexpr int kSaveSlots = 4;

struct PlayerOptions {
    std::string savePath;     // the first save slot, the others beside it; "" for no saves
    std::uint64_t data = 0;   // data_fingerprint of the game's files
    int level = 1;            // the level of the data played, from 1
    std::vector<std::string> levels;  // the data's levels by title, for the menu; none: only this one
    std::string levelName;    // "level 2" in a pack of several, with the timer and the save's word; "" for one
    bool timer = false;
    int speed = 100;
    bool assists = true;      // saves and rewind; off in a replay
    bool endScreen = false;   // after the closing text: play again, the next level, quit
    bool pauseUnfocused = false;  // hold the game while the window has not the keyboard
    Bindings bindings;        // for the help
    bool watched = false;     // zeltrona --watch
    int fromColumn = -1;      // --from: the player starts there; no saves (a save plays from the level's start)
    WindowOptions window;     // as the window runs, for the settings in the menu
    // Where the menu keeps the settings it changes ("" for nowhere), what
    // that file holds (only the changed line changes), and why it must not
    // be replaced ("" when it may).
    std::string settingsPath;
    Settings fileSettings;
    std::string settingsRefusal;
};

// Takes the player's place among the observers, the first. On the title
// and in the closing wait (mark_key_wait) the help and the menu work, and
// a quickload, a rewind, an undone load or a restart sends the run on from
// the point it comes to (go_on_between_frames), as does the screen after
// the end: run the game with run_program.
void begin_player(const PlayerOptions& options, const WindowHost& host);
void end_player();

// How the run went, for the recording and the line at the end.
RunFacts player_facts();
// The timeline finally played, as a key script with its header.
std::string player_recording();

// The level the player chose in the menu, from 1, when the run ended for
// it; 0 when it did not.
int player_chosen_level();
// Whether the run ended by the player's own quit (the menu's, or the
// screen's after the end): whoever plays on (a pack's next level) stops.
bool player_quit();
// The settings as the menu left them (the window's, the pause when unfocused).
PlayerOptions player_options();

// The help's lines for these bindings: the keys' table (key_rows), in two
// columns that fit the picture.
std::vector<std::string> help_lines(const Bindings& b);
