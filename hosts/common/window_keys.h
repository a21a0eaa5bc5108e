// The keys of a window, as every window host takes them once it has named
// them by the window interface's codes: a key or pad button bound to an
// action gives that action, any other gives the game the key the PC
// keyboard gives, if the game may have it. The game's keys repeat as the
// PC's do, and during play enter the buffer only as a frame begins.
#pragma once

#include <deque>

#include "hosts/common/window_logic.h"
#include "platform/window.h"

struct WindowKeys {
    Bindings bindings;
    bool ignoreKeyboard = false;  // a replay feeds the buffer
    Typematic typematic;
    std::deque<Key> pending;  // keys that arrived while a frame ran
    bool playing = false;     // the first frame has begun
    int immediate = 0;        // inside a wait that takes keys at once
    bool keyWentDown = false;
    bool actionsEndWaits = false;  // a host key ends the wait too (the fatal error's)
    int down[kActionCount] = {};     // keys and buttons holding each host action
    int pressed[kActionCount] = {};  // presses not yet taken
    // A menu is open: keys move in it (nav) and none reaches the game.
    bool menu = false;
    int nav[kNavCount] = {};
    // The key setup takes the next press, whatever it is.
    bool capturing = false;
    bool capturedPad = false;
    int captured = -1;
};

// Keys go into the buffer at once, or at the next frame's start during
// play; keys a key script could not name never do.
void offer_key(WindowKeys& k, Key key);
// offer_key, and the key repeats from `now` while `id` is held.
void press_key(WindowKeys& k, int id, Key key, double now);
// The keys held back for the frame now beginning.
void flush_keys(WindowKeys& k);
// The repeats due by `now`.
void repeat_keys(WindowKeys& k, double now);

// A key (pad false) or a pad button went down, `id` naming it for its
// repeat. True when it was bound or the key setup took it: then it gives no
// key of its own.
bool bound_down(WindowKeys& k, bool pad, int code, int id, double now);
// A key or button not bound gives the game `key` if the game may have it:
// not a key it gets from its actions' bindings. True when it did.
bool unbound_down(WindowKeys& k, int id, Key key, double now);
void key_went_up(WindowKeys& k, bool pad, int code, int id);
// An action pressed and let go with no key of its own (a button on a touch
// screen), as a key bound to it would be.
void action_went_down(WindowKeys& k, Action a, int id, double now);
void action_went_up(WindowKeys& k, Action a, int id);
// The keys a pad's buttons give the game when bound to nothing.
bool pad_game_key(int button, Key& key);

// The window lost the keyboard: no key-up will come for what is held.
void let_go_keys(WindowKeys& k);
// The same for the host actions alone (a pad went away).
void let_go_actions(WindowKeys& k);
// The host actions pressed since the last call, and those held now, and
// the menu's moves.
ActionInput take_actions(WindowKeys& k);
// A menu opens (on) or closes: nothing held goes on repeating, and no key
// waiting for the game's next frame is kept.
void set_menu_keys(WindowKeys& k, bool on);
