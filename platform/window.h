// The window interface: what a window host gives a player beyond the
// machine the game runs on, the same for every window (the desktop's, the
// page's). The player's actions and the keys and pad buttons bound to them,
// by codes no backend owns; the text over the picture; the window's options;
// and the table of functions a window host fills. The player layer sees the
// window only through this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

// ---------------------------------------------------------------- actions

enum class Action : int {
    // The game's: each gives the game the key the PC keyboard gives.
    Left,
    Right,
    Jump,
    End,
    // The host's: they never reach the game's key buffer.
    Pause,
    Quicksave,
    Quickload,
    Rewind,
    Help,
    Timer,
    Menu,
    Screenshot,
};
constexpr int kActionCount = 12;
constexpr int kGameActionCount = 4;

inline bool is_game_action(Action a) { return static_cast<int>(a) < kGameActionCount; }

// The key a game action gives the game.
Key action_key(Action a);
// One of the keys the game's actions give: the arrows and Esc.
bool is_action_key(Key key);

// A key a key script can name (the arrows, Esc, Enter, Space and the
// printable characters): the only keys a window gives the game, so every
// game it plays can be written down and played again.
bool script_can_name(Key key);

// ---------------------------------------------------------------- keys and buttons

// Keys are named by where they sit on the keyboard: USB HID usage codes of
// the keyboard page, which no layout changes, so a French or German layout
// plays with the same fingers. Each host maps its own codes to these.
constexpr int kKeyA = 4;  // A to Z follow
constexpr int kKey1 = 30;  // 1 to 9 follow, then 0
constexpr int kKey0 = 39;
constexpr int kKeyReturn = 40, kKeyEscape = 41, kKeyBackspace = 42, kKeyTab = 43, kKeySpace = 44;
constexpr int kKeyF1 = 58;  // F1 to F12 follow
constexpr int kKeyPrintScreen = 70, kKeyPause = 72;
constexpr int kKeyRight = 79, kKeyLeft = 80, kKeyDown = 81, kKeyUp = 82;
constexpr int kKeypad1 = 89;  // Keypad1 to Keypad9 follow, then Keypad0
constexpr int kKeypad0 = 98;
constexpr int kKeyMenu = 101;  // the context menu key
constexpr int kKeyF13 = 104;  // F13 to F24 follow
constexpr int kKeyCodeMax = 511;

constexpr int key_f(int n) { return n <= 12 ? kKeyF1 + n - 1 : kKeyF13 + n - 13; }
constexpr int keypad(int n) { return n == 0 ? kKeypad0 : kKeypad1 + n - 1; }

// Pad buttons by their place on the usual controller (A is the bottom face
// button). A host numbers any others from kPadNamedButtons on.
enum PadButton : int {
    kPadA,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadUp,
    kPadDown,
    kPadLeft,
    kPadRight,
    kPadNamedButtons
};
constexpr int kPadButtonMax = 63;

// ---------------------------------------------------------------- bindings

// Every action bound to keys and pad buttons, several each.
struct Bindings {
    std::vector<int> keys[kActionCount];  // key codes
    std::vector<int> pads[kActionCount];  // pad buttons
};

// Arrows and the keypad's arrows walk and jump, Esc ends; Pause, F5, F9,
// Backspace, F1, F2, F10, the menu key and F12 are the host's, none of them
// a key the game reads.
Bindings default_bindings();

// The first action bound to a key or a button, or -1.
int action_of_key(const Bindings& b, int key);
int action_of_pad(const Bindings& b, int button);

// While a menu is open the keys and buttons move in it instead: the
// arrows (and the keys bound to walking and jumping, the d-pad, the stick),
// Enter, Space or the pad's A and Start to choose, Esc or B and Back to go back.
enum class Nav : int { Up, Down, Left, Right, Accept, Back };
constexpr int kNavCount = 6;

// The host actions pressed since the last look, and those held now.
struct ActionInput {
    int pressed[kActionCount] = {};
    bool held[kActionCount] = {};
    int nav[kNavCount] = {};  // menu moves since the last look, while a menu is open
    bool heldAway = false;    // the host held the game on its own (a hidden page)
    bool unfocused = false;   // the window has not the keyboard now
};

// ---------------------------------------------------------------- the window

// One line of text over the picture (paused, messages, help, the key
// setup), at a cell of the picture's 40x25 text grid. Never part of the
// machine's screen, so the headless run and every recording stay as they are.
struct OverlayLine {
    std::string text;      // code page 437, in the game's 8x8 font
    int col = 0, row = 0;  // the cell where it starts
};

// Where the window stood on the desktop, to open it there again.
struct WindowPlace {
    bool known = false;
    int x = 0, y = 0, w = 0, h = 0;  // the window's own place and size, out of fullscreen
    bool fullscreen = false;
};

struct WindowOptions {
    int fps = 70;                 // frames per second of the frame loop
    int scale = 0;                // window size in multiples of 320x240; 0 = largest that fits
    bool fullscreen = false;
    bool mute = false;            // no sound, same timing
    bool squarePixels = false;    // 320x200 as it is instead of the monitor's 4:3
    bool ignoreKeyboard = false;  // keys and pads offer nothing (a replay feeds the buffer)
    int audioFrames = 512;        // samples per audio block: 512 keeps the sound within ~20 ms
    int audioRate = 48000;        // samples a second asked of the device; it may give another
    int speed = 100;              // percent of fps for the frame loop, for players who need more time
    int volume = 100;             // percent
    Bindings bindings = default_bindings();
    std::string windowClass;      // the desktop's application id, which ties the window to its launcher
    WindowPlace place;            // the size and place remembered, used when scale is 0
};

// What a host's `apply` takes of the options while the game runs.
enum Settable : unsigned {
    kSetVolume = 1,  // volume and mute
    kSetScale = 2,
    kSetFullscreen = 4,
    kSetSquarePixels = 8,
    kSetSpeed = 16,
    kSetBindings = 32,
};

// What the player layer asks of the window, filled by the window host when
// it starts. Any entry may be empty in a host that cannot do it.
struct WindowHost {
    ActionInput (*poll)() = nullptr;  // takes the window's events
    // The lines over the picture and the corner text beside it (the timer).
    void (*show)(const std::vector<OverlayLine>& lines, const std::string& corner) = nullptr;
    void (*present)() = nullptr;       // the picture and its text, now, colours built anew
    void (*wait_frame)() = nullptr;    // until the next frame is due
    void (*wait_a_while)() = nullptr;  // while paused: until an event, or a moment
    void (*tone)(int16 frequency, int ticks) = nullptr;  // a tone now, outside the game's queue
    void (*silence)() = nullptr;
    void (*drop_keys)() = nullptr;     // game keys that arrived but are not in the buffer go
    double (*seconds)() = nullptr;     // a clock for messages
    // Waits for the next key or pad button to go down and gives its code;
    // false when `seconds` passed first.
    bool (*next_press)(bool& pad, int& code, double seconds) = nullptr;
    // A fresh run of the game begins in the same window (a level being made
    // starts again): keys reach the game at once again until its first
    // frame, and nothing held back, repeating or sounding from the last run
    // stays. The window, its size and its picture stay.
    void (*new_run)() = nullptr;
    // On: the keys move in a menu (ActionInput::nav) and none reaches the
    // game; the host actions still count. Off: as before, nothing held.
    void (*menu_keys)(bool on) = nullptr;
    // Options changed while the game runs: the host takes those `settable` names.
    void (*apply)(const WindowOptions& options) = nullptr;
    unsigned settable = 0;
    // The application's icon: size x size pixels, 0xAARRGGBB, row by row.
    void (*set_icon)(const std::uint32_t* argb, int size) = nullptr;
    // Where the window stands now, to be remembered; false when it cannot say.
    bool (*place)(WindowPlace& out) = nullptr;
};

// The running window host's table; empty when there is none.
extern WindowHost windowHost;
