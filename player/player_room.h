// The player's state while a run goes, shared by its parts and seen by
// nothing else: the frame actions and the observers (player.cpp), the text
// over the picture (player_overlay.cpp), saves, loads and screenshots
// (player_saves.cpp) and the menus (player_menu.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "player/rewind.h"

// Where the run stands when the player acts.
enum class Where { Title, Play, Closing, End };

// The moment before a load, to go back to once: the run's state (between
// frames, or the closing text's), its keys, its rewind and how it went.
struct LoadUndo {
    Snapshot state;
    std::vector<ScriptKey> keys;
    RewindBuffer rewinds;
    RunFacts facts;
    Where from = Where::Play;  // where the run stood when it loaded
};

struct PlayerRoom {
    PlayerOptions opts;
    WindowHost ph;
    Observers inner;
    RunFacts facts;
    RewindBuffer rewinds;
    std::unique_ptr<LoadUndo> undo;
    Where where = Where::Title;
    int slot = 1;              // the save slot F5 and F9 use
    bool paused = false;       // by the pause key
    bool heldAway = false;     // held while the window has not the keyboard
    bool helpShown = false, timerShown = false;
    long rewindHeld = 0;       // steps of the rewind held now
    long heldAtLoad = 0;       // of them, where a load left the game
    double pauseHeldFrom = -1; // when the pause button went down, while it is held
    bool pausedBefore = false; // before that press, for a hold that opens the menu
    bool holdOpenedMenu = false;
    std::string message;
    double messageUntil = 0;
    std::vector<OverlayLine> panel;  // an open menu: it alone shows, with the corner
    int menuDepth = 0;
    bool closeMenus = false;   // every open menu closes
    int chosenLevel = 0;
    bool quit = false;         // the player chose to quit, in the menu or after the end
    // What was shown last, so the host hears only of a change.
    std::vector<OverlayLine> linesShown;
    std::string cornerShown;
    bool anythingShown = false;
};

extern PlayerRoom room;

inline bool pressed_odd(const ActionInput& in, Action a) { return in.pressed[static_cast<int>(a)] % 2 == 1; }
inline bool hit(const ActionInput& in, Action a) { return in.pressed[static_cast<int>(a)] > 0; }
inline bool held(const ActionInput& in, Action a) { return in.held[static_cast<int>(a)]; }

// ---------------------------------------------------------------- player.cpp

// Saves and loads may be made: not in a replay, nor from another start.
bool saves_here();
// Moves the run to another point with `act` (a load, a rewind, an undone
// load, a restart), which says whether it did: at once between frames; on
// the title and in the closing wait, the point is set aside and the run
// goes on from it once the game has left the wait (going_on() is then
// true). True when it moved.
bool move_run(bool (*act)());

// ---------------------------------------------------------------- player_overlay.cpp

// A message over the picture for a few seconds, wrapped to fit its frame.
void say(const std::string& text);
// Puts the text that belongs over the picture now, when it changed.
void refresh();
// The window's icon from the title's sprite in the title's colours.
void give_icon();

// ---------------------------------------------------------------- player_saves.cpp

// After a snapshot was restored: no tone or key of the time left behind.
void after_restore();
// The sound stops while the game is held.
void hold_sound();
void quicksave();
// True when it loaded; the moment before is kept to undo it.
bool quickload();
// Back to the moment before the last load (a point between frames); false
// when there is none. For move_run.
bool undo_load();
// The level from its first frame, as a new game. For move_run.
bool restart_level();
void take_screenshot();
// What a slot holds: "saved at 0:12.34", "empty", or why it cannot be read.
std::string slot_note(int slot);
// One step of a held rewind; true when it went back.
bool rewind_once();

// ---------------------------------------------------------------- player_menu.cpp

// The menu, until it closes; what is chosen in it may move the run, or end
// it (ProgramExit).
void open_menu();
// After the closing text: play again, the next level, quit. Returns to
// end; a run that goes on from another point throws RunGoesOn.
void end_screen();
