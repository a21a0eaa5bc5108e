// The input room: keys as the PC keyboard gives them, the host's own key
// repeat, gamepads, and the window's other events.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hosts/sdl/sdl_player.h"
#include "hosts/sdl/sdl_rooms.h"
#include "platform/stop_signal.h"

namespace sdlhost {

namespace {

constexpr std::size_t kPendingMax = 64;

// Where a held key came from, so its release stops the right repeat.
constexpr int kPadIds = 1000;
int pad_id(SDL_JoystickID pad, int code) { return kPadIds + (pad % 1000) * 100 + code; }
constexpr int kStickCode = 50;  // + axis * 2 + (positive ? 1 : 0)

}  // namespace

void offer(Key key) {
    w.input.keyWentDown = true;
    if (w.options.ignoreKeyboard) return;
    if (!script_can_name(key)) return;  // a recording could not name it
    if (!w.input.playing || w.input.immediate > 0) push_key(key);
    else if (w.input.pending.size() < kPendingMax) w.input.pending.push_back(key);
}

namespace {

void press(int id, Key key) {
    offer(key);
    w.input.typematic.press(id, key, seconds());
}

// A key the game gets from a key of its own: the game's actions come only
// from their bindings.
bool game_may_have(Key key) { return script_can_name(key) && !is_action_key(key); }

// The key setup takes the next press, whatever it is.
bool captured(bool pad, int code) {
    if (!playerInput.capturing) return false;
    playerInput.capturing = false;
    playerInput.capturedPad = pad;
    playerInput.captured = code;
    return true;
}

void action_down(int action, int id) {
    const Action a = static_cast<Action>(action);
    if (is_game_action(a)) {
        press(id, action_key(a));
        return;
    }
    ++playerInput.down[action];
    ++playerInput.pressed[action];
    if (w.inFatalWait) w.input.keyWentDown = true;
}

void action_up(int action) {
    if (action >= kGameActionCount && playerInput.down[action] > 0) --playerInput.down[action];
}

void actions_let_go() {
    for (int& d : playerInput.down) d = 0;
}

}  // namespace

void flush_pending() {
    while (!w.input.pending.empty()) {
        push_key(w.input.pending.front());
        w.input.pending.pop_front();
    }
}

namespace {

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

}  // namespace

void finish_text() {
    if (w.input.textKey >= 0) press(w.input.textKey, w.input.textFallback);
    w.input.textKey = -1;
}

namespace {

struct PadKey {
    int from;  // a button
    Key key;
};

// The south button jumps like the up arrow; Back is Esc.
const PadKey kPadKeys[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, extended(kScanUp)},     {SDL_CONTROLLER_BUTTON_A, extended(kScanUp)},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, extended(kScanDown)}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, extended(kScanLeft)},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, extended(kScanRight)}, {SDL_CONTROLLER_BUTTON_BACK, Key{27, 0}},
    {SDL_CONTROLLER_BUTTON_START, Key{13, 0}},
};

bool pad_key(int button, Key& key) { return look_up(kPadKeys, button, key); }

// The left stick as four arrow keys, with hysteresis so a resting stick
// near the threshold does not chatter.
void stick_moved(SDL_JoystickID pad, int axis, Sint16 value) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    Stick& stick = w.input.sticks[pad];
    int& state = axis == SDL_CONTROLLER_AXIS_LEFTX ? stick.x : stick.y;
    int next = state;
    if (value > 16000) next = 1;
    else if (value < -16000) next = -1;
    else if (std::abs(value) < 10000) next = 0;
    if (next == state) return;
    if (state != 0) w.input.typematic.release(pad_id(pad, kStickCode + axis * 2 + (state > 0)));
    state = next;
    if (next == 0) return;
    const bool x = axis == SDL_CONTROLLER_AXIS_LEFTX;
    const Key key = extended(x ? (next > 0 ? kScanRight : kScanLeft) : (next > 0 ? kScanDown : kScanUp));
    press(pad_id(pad, kStickCode + axis * 2 + (next > 0)), key);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: w.quit = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: w.quit = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: w.focused = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    w.focused = false;
                    w.input.typematic.release_all();  // its key-up will go elsewhere
                    actions_let_go();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED: w.video.dirty = true; break;
                default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            w.video.sharpW = w.video.sharpH = 0;
            w.video.dirty = true;
            break;
        case SDL_RENDER_DEVICE_RESET: make_textures(); break;
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;  // the host makes its own repeats
            finish_text();
            const SDL_Keysym& k = e.key.keysym;
            if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
                toggle_fullscreen();
                break;
            }
            if (captured(false, k.scancode)) break;
            const int action = action_of_key(w.options.bindings, k.scancode);
            playerInput.swallowText = action >= 0;
            if (action >= 0) {
                action_down(action, k.scancode);
                break;
            }
            Key key;
            char ch = 0;
            if (special_key(k.sym, k.mod, key)) {
                if (game_may_have(key)) press(k.scancode, key);
            }
            else if (fallback_char(k.sym, k.mod, ch)) {
                w.input.textKey = k.scancode;
                w.input.textFallback = Key{ch, 0};
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (playerInput.swallowText) {
                playerInput.swallowText = false;
                break;
            }
            const unsigned char c = static_cast<unsigned char>(e.text.text[0]);
            if (c < 32 || c > 126 || e.text.text[1] != 0) {
                w.input.textKey = -1;  // a character the PC keyboard would not give
                break;
            }
            if (w.input.textKey >= 0) press(w.input.textKey, Key{static_cast<char>(c), 0});
            else offer(Key{static_cast<char>(c), 0});
            w.input.textKey = -1;
            break;
        }
        case SDL_KEYUP:
            if (w.input.textKey == e.key.keysym.scancode) finish_text();
            w.input.typematic.release(e.key.keysym.scancode);
            action_up(action_of_key(w.options.bindings, e.key.keysym.scancode));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                w.input.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = w.input.pads.find(e.cdevice.which);
            if (it != w.input.pads.end()) {
                SDL_GameControllerClose(it->second);
                w.input.pads.erase(it);
            }
            w.input.sticks.erase(e.cdevice.which);
            if (w.input.typematic.held >= pad_id(e.cdevice.which, 0) && w.input.typematic.held < pad_id(e.cdevice.which, 100))
                w.input.typematic.release_all();
            actions_let_go();
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            if (captured(true, e.cbutton.button)) break;
            const int id = pad_id(e.cbutton.which, e.cbutton.button);
            const int action = action_of_pad(w.options.bindings, e.cbutton.button);
            Key key;
            if (action >= 0) action_down(action, id);
            else if (pad_key(e.cbutton.button, key) && game_may_have(key)) press(id, key);
            break;
        }
        case SDL_CONTROLLERBUTTONUP:
            w.input.typematic.release(pad_id(e.cbutton.which, e.cbutton.button));
            action_up(action_of_pad(w.options.bindings, e.cbutton.button));
            break;
        case SDL_CONTROLLERAXISMOTION: stick_moved(e.caxis.which, e.caxis.axis, e.caxis.value); break;
        default: break;
    }
}

[[noreturn]] void window_closed() {
    silence_now();
    throw ProgramExit{0};
}

}  // namespace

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
    w.input.typematic.repeat_until(seconds(), offer);
    w.lastPump = seconds();
    if (w.quit && !w.inFatalWait) window_closed();
    if (stop_signal() && !w.inFatalWait) {  // SIGINT, SIGTERM, SIGHUP: not a game's end
        silence_now();
        stop_if_signalled();
    }
}

void wait_event_until(double t, double longest) {
    const double until = std::min(t, w.input.typematic.next_due());
    const double left = until - seconds();
    if (left <= 0) return;
    const int most = static_cast<int>(std::ceil(longest * 1000));
    SDL_WaitEventTimeout(nullptr, std::clamp(static_cast<int>(std::ceil(left * 1000)), 1, most));
}

void close_pads() {
    for (auto& [id, pad] : w.input.pads) SDL_GameControllerClose(pad);
    w.input.pads.clear();
}

}  // namespace sdlhost
