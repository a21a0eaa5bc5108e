// The input room: keys as the PC keyboard gives them, the host's own key
// repeat, gamepads, and the window's other events.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "hosts/common/window_keys.h"
#include "hosts/sdl/sdl_rooms.h"
#include "platform/stop_signal.h"

namespace sdlhost {

namespace {

struct Stick {
    int x = 0, y = 0;  // -1, 0, +1 with hysteresis
};

struct InputRoom {
    WindowKeys keys;
    // A printable key down, its character still to come. Text comes only
    // for it: the text of the X server's own repeats, of a bound key, or of
    // no key at all never reaches the game, whose repeat is the host's.
    int textKey = -1;
    Key textFallback;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    std::map<SDL_JoystickID, Stick> sticks;
    bool focused = true;
    bool quit = false;
    bool inFatalWait = false;
    double lastPump = -1;
};

InputRoom in;

// Where a held key came from, so its release stops the right repeat: a
// key's own code, or a pad's button.
constexpr int kPadIds = 1000;
int pad_id(SDL_JoystickID pad, int code) { return kPadIds + (pad % 1000) * 100 + code; }
constexpr int kStickCode = 50;  // + axis * 2 + (positive ? 1 : 0)

// The window library's scan codes are the USB usage codes the window
// interface names keys by; its pad buttons are in the interface's order.
int key_code(SDL_Scancode scancode) { return static_cast<int>(scancode); }
static_assert(SDL_SCANCODE_A == kKeyA && SDL_SCANCODE_1 == kKey1 && SDL_SCANCODE_ESCAPE == kKeyEscape &&
              SDL_SCANCODE_F1 == kKeyF1 && SDL_SCANCODE_LEFT == kKeyLeft && SDL_SCANCODE_KP_1 == kKeypad1 &&
              SDL_SCANCODE_F13 == kKeyF13 && SDL_SCANCODE_PAUSE == kKeyPause);
int pad_button(Uint8 button) { return button; }
constexpr bool same(SDL_GameControllerButton sdl, PadButton ours) { return static_cast<int>(sdl) == ours; }
static_assert(same(SDL_CONTROLLER_BUTTON_A, kPadA) && same(SDL_CONTROLLER_BUTTON_START, kPadStart) &&
              same(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder) && same(SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp) &&
              same(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight) && static_cast<int>(SDL_CONTROLLER_BUTTON_MAX) >= kPadNamedButtons);

void press(int id, Key key) { press_key(in.keys, id, key, seconds()); }

constexpr Key extended(char scan) { return Key{0, scan}; }

struct KeyOf {
    SDL_Keycode from;
    Key key;
};

// Keys that give no text, as the PC keyboard gives them: the arrows and
// the other extended keys, and the control characters.
const KeyOf kSpecialKeys[] = {
    {SDLK_UP, extended(kScanUp)},        {SDLK_DOWN, extended(kScanDown)},
    {SDLK_LEFT, extended(kScanLeft)},    {SDLK_RIGHT, extended(kScanRight)},
    {SDLK_HOME, extended('G')},          {SDLK_END, extended('O')},
    {SDLK_PAGEUP, extended('I')},        {SDLK_PAGEDOWN, extended('Q')},
    {SDLK_INSERT, extended('R')},        {SDLK_DELETE, extended('S')},
    {SDLK_F1, extended(';')},            {SDLK_F2, extended('<')},
    {SDLK_F3, extended('=')},            {SDLK_F4, extended('>')},
    {SDLK_F5, extended('?')},            {SDLK_F6, extended('@')},
    {SDLK_F7, extended('A')},            {SDLK_F8, extended('B')},
    {SDLK_F9, extended('C')},            {SDLK_F10, extended('D')},
    {SDLK_ESCAPE, Key{27, 0}},           {SDLK_RETURN, Key{13, 0}},
    {SDLK_KP_ENTER, Key{13, 0}},         {SDLK_BACKSPACE, Key{8, 0}},
    {SDLK_TAB, Key{9, 0}},
};

// The keypad without Num Lock.
const KeyOf kKeypadKeys[] = {
    {SDLK_KP_8, extended(kScanUp)},   {SDLK_KP_2, extended(kScanDown)}, {SDLK_KP_4, extended(kScanLeft)},
    {SDLK_KP_6, extended(kScanRight)}, {SDLK_KP_7, extended('G')},      {SDLK_KP_1, extended('O')},
    {SDLK_KP_9, extended('I')},       {SDLK_KP_3, extended('Q')},       {SDLK_KP_0, extended('R')},
    {SDLK_KP_PERIOD, extended('S')},
};

// The key a table gives for `from` (a key symbol or a pad button).
template <typename Table, typename From>
bool look_up(const Table& table, From from, Key& key) {
    for (const auto& entry : table)
        if (entry.from == from) {
            key = entry.key;
            return true;
        }
    return false;
}

bool special_key(SDL_Keycode sym, Uint16 mod, Key& key) {
    if (look_up(kSpecialKeys, sym, key)) return true;
    return !(mod & KMOD_NUM) && look_up(kKeypadKeys, sym, key);
}

// The character a printable key gives when no text event names it.
bool fallback_char(SDL_Keycode sym, Uint16 mod, char& ch) {
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) sym = '1' + (sym - SDLK_KP_1);
    else if (sym == SDLK_KP_0) sym = '0';
    if (sym < 32 || sym > 126) return false;
    ch = static_cast<char>(sym);
    if (ch >= 'a' && ch <= 'z') {
        if (mod & KMOD_CTRL) ch = static_cast<char>(ch - 'a' + 1);
        else if (((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0)) ch = static_cast<char>(ch - 'a' + 'A');
    }
    return true;
}

// The printable key still waiting for its character gives the one it would.
void finish_text() {
    if (in.textKey >= 0) press(in.textKey, in.textFallback);
    in.textKey = -1;
}

// The left stick as four arrow keys, with hysteresis so a resting stick
// near the threshold does not chatter.
void stick_moved(SDL_JoystickID pad, int axis, Sint16 value) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    Stick& stick = in.sticks[pad];
    int& state = axis == SDL_CONTROLLER_AXIS_LEFTX ? stick.x : stick.y;
    int next = state;
    if (value > 16000) next = 1;
    else if (value < -16000) next = -1;
    else if (std::abs(value) < 10000) next = 0;
    if (next == state) return;
    if (state != 0) in.keys.typematic.release(pad_id(pad, kStickCode + axis * 2 + (state > 0)));
    state = next;
    if (next == 0) return;
    const bool x = axis == SDL_CONTROLLER_AXIS_LEFTX;
    const Key key = extended(x ? (next > 0 ? kScanRight : kScanLeft) : (next > 0 ? kScanDown : kScanUp));
    press(pad_id(pad, kStickCode + axis * 2 + (next > 0)), key);
}

void key_down(const SDL_KeyboardEvent& e) {
    if (e.repeat) return;  // the host makes its own repeats
    finish_text();
    const SDL_Keysym& k = e.keysym;
    if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
        toggle_fullscreen();
        return;
    }
    const int code = key_code(k.scancode);
    if (bound_down(in.keys, false, code, code, seconds())) return;
    Key key;
    char ch = 0;
    if (special_key(k.sym, k.mod, key)) {
        unbound_down(in.keys, code, key, seconds());
    } else if (fallback_char(k.sym, k.mod, ch)) {
        in.textKey = code;
        in.textFallback = Key{ch, 0};
    }
}

void text_input(const SDL_TextInputEvent& e) {
    if (in.textKey < 0) return;
    const unsigned char c = static_cast<unsigned char>(e.text[0]);
    // A character the PC keyboard would not give goes nowhere.
    if (c >= 32 && c <= 126 && e.text[1] == 0) press(in.textKey, Key{static_cast<char>(c), 0});
    in.textKey = -1;
}

void pad_removed(SDL_JoystickID which) {
    const auto it = in.pads.find(which);
    if (it != in.pads.end()) {
        SDL_GameControllerClose(it->second);
        in.pads.erase(it);
    }
    in.sticks.erase(which);
    const int held = in.keys.typematic.held;
    if (held >= pad_id(which, 0) && held < pad_id(which, 100)) in.keys.typematic.release_all();
    let_go_actions(in.keys);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: in.quit = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: in.quit = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: in.focused = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    in.focused = false;
                    let_go_keys(in.keys);  // their key-up will go elsewhere
                    break;
                default: window_event(e); break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: window_event(e); break;
        case SDL_KEYDOWN: key_down(e.key); break;
        case SDL_TEXTINPUT: text_input(e.text); break;
        case SDL_KEYUP: {
            const int code = key_code(e.key.keysym.scancode);
            if (in.textKey == code) finish_text();
            key_went_up(in.keys, false, code, code);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                in.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            break;
        case SDL_CONTROLLERDEVICEREMOVED: pad_removed(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN: {
            const int button = pad_button(e.cbutton.button), id = pad_id(e.cbutton.which, button);
            Key key;
            if (!bound_down(in.keys, true, button, id, seconds()) && pad_game_key(button, key))
                unbound_down(in.keys, id, key, seconds());
            break;
        }
        case SDL_CONTROLLERBUTTONUP: {
            const int button = pad_button(e.cbutton.button);
            key_went_up(in.keys, true, button, pad_id(e.cbutton.which, button));
            break;
        }
        case SDL_CONTROLLERAXISMOTION: stick_moved(e.caxis.which, e.caxis.axis, e.caxis.value); break;
        default: break;
    }
}

[[noreturn]] void window_closed() {
    silence_now();
    throw ProgramExit{0};
}

}  // namespace

void open_input(const WindowOptions& options) {
    in = InputRoom{};
    in.keys.bindings = options.bindings;
    in.keys.ignoreKeyboard = options.ignoreKeyboard;
}

void pump() {
    SDL_PumpEvents();
    take_events();
}

void take_events() {
    SDL_Event events[32];
    int got;
    while ((got = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        for (int i = 0; i < got; ++i) handle(events[i]);
    finish_text();
    repeat_keys(in.keys, seconds());
    in.lastPump = seconds();
    if (in.quit && !in.inFatalWait) window_closed();
    if (stop_signal() && !in.inFatalWait) {  // SIGINT, SIGTERM, SIGHUP: not a game's end
        silence_now();
        stop_if_signalled();
    }
}

double last_pump() { return in.lastPump; }

void wait_event_until(double t, double longest) {
    const double until = std::min(t, in.keys.typematic.next_due());
    const double left = until - seconds();
    if (left <= 0) return;
    const int most = static_cast<int>(std::ceil(longest * 1000));
    SDL_WaitEventTimeout(nullptr, std::clamp(static_cast<int>(std::ceil(left * 1000)), 1, most));
}

void close_pads() {
    for (auto& [id, pad] : in.pads) SDL_GameControllerClose(pad);
    in.pads.clear();
}

bool pads_open() { return !in.pads.empty(); }
bool focused() { return in.focused; }
bool quit_asked() { return in.quit; }

bool start_playing() {
    if (in.keys.playing) return false;
    in.keys.playing = true;
    return true;
}

void flush_pending() { flush_keys(in.keys); }
void drop_pending() { in.keys.pending.clear(); }

void keys_for_new_run() {
    in.keys.playing = false;
    in.keys.pending.clear();
    in.keys.typematic.release_all();
    in.keys.keyWentDown = false;
}
void begin_keys_at_once() { ++in.keys.immediate; }
void end_keys_at_once() { --in.keys.immediate; }
bool key_went_down() { return in.keys.keyWentDown; }
void forget_key_down() { in.keys.keyWentDown = false; }

void set_fatal_wait(bool on) {
    in.inFatalWait = on;
    in.keys.actionsEndWaits = on;
    if (on) {
        ++in.keys.immediate;
        in.keys.typematic.release_all();
    } else {
        --in.keys.immediate;
    }
}

ActionInput take_actions_now() {
    pump();
    return take_actions(in.keys);
}

void menu_keys(bool on) { set_menu_keys(in.keys, on); }
void set_bindings(const Bindings& bindings) { in.keys.bindings = bindings; }

bool next_press(bool& pad, int& code, double wait) {
    in.keys.capturing = true;
    in.keys.captured = -1;
    const double end = seconds() + wait;
    for (;;) {
        pump();
        present();
        if (in.keys.captured >= 0) {
            pad = in.keys.capturedPad;
            code = in.keys.captured;
            return true;
        }
        if (seconds() >= end) {
            in.keys.capturing = false;
            return false;
        }
        wait_event_until(std::min(end, seconds() + 0.05));
    }
}

}  // namespace sdlhost
