// The real host under SDL's dummy video and audio drivers: events pushed
// into SDL's queue reach the key buffer as the PC keyboard would give them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "tests/support/environment.h"

namespace {

class SdlHost : public ::testing::Test {
  protected:
    void SetUp() override {
        set_test_env("SDL_VIDEODRIVER", "dummy");
        set_test_env("SDL_AUDIODRIVER", "dummy");
        machine = Machine{};
        use_sdl_host(options());
    }
    void TearDown() override { sdl_host_shutdown(); }
    virtual WindowOptions options() { return WindowOptions{}; }

    static std::string keys() {
        std::string all;
        for (std::string k = read_key(); !k.empty(); k = read_key()) all += k;
        return all;
    }
};

void push_button(SDL_GameControllerButton button, bool down, SDL_JoystickID pad = 7) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

void push_axis(SDL_GameControllerAxis axis, Sint16 value, SDL_JoystickID pad = 7) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    SDL_PushEvent(&e);
}

void push_key_event(SDL_Keycode sym, bool down, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// Lets the host take its events, as it does inside any wait.
void let_host_run() { host.wait_key_down(0); }

const std::string kUp{'\0', 'H'}, kDown{'\0', 'P'}, kLeft{'\0', 'K'}, kRight{'\0', 'M'};

}  // namespace

TEST_F(SdlHost, GamepadButtonsGiveArrowsAndEsc) {
    struct Case {
        SDL_GameControllerButton button;
        std::string key;
    };
    for (const Case& c : {Case{SDL_CONTROLLER_BUTTON_DPAD_UP, kUp}, Case{SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
                          Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft}, Case{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
                          Case{SDL_CONTROLLER_BUTTON_A, kUp}, Case{SDL_CONTROLLER_BUTTON_BACK, "\x1b"},
                          Case{SDL_CONTROLLER_BUTTON_X, ""}}) {
        push_button(c.button, true);
        push_button(c.button, false);
        let_host_run();
        EXPECT_EQ(keys(), c.key) << "button " << c.button;
    }
}

TEST_F(SdlHost, OnTheTitleAPadsStartIsEnterAsWellAsPause) {
    // Before the first frame a pad alone must be able to leave the title.
    windowHost.poll();
    push_button(SDL_CONTROLLER_BUTTON_START, true);
    push_button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(windowHost.poll().pressed[static_cast<int>(Action::Pause)], 1);
    EXPECT_EQ(keys(), "\r");
    host.frame_begin();  // in play it is Pause alone
    push_button(SDL_CONTROLLER_BUTTON_START, true);
    push_button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(windowHost.poll().pressed[static_cast<int>(Action::Pause)], 1);
    host.frame_begin();
    EXPECT_EQ(keys(), "");
}

TEST_F(SdlHost, LeftStickGivesArrowsOncePerPush) {
    // Pushed past the threshold, wobbling inside the hysteresis, let go,
    // then pushed the other way.
    for (const Sint16 v : {Sint16{20000}, Sint16{14000}, Sint16{20000}, Sint16{3000}, Sint16{-30000}, Sint16{0}})
        push_axis(SDL_CONTROLLER_AXIS_LEFTX, v);
    push_axis(SDL_CONTROLLER_AXIS_LEFTY, -25000);
    push_axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    push_axis(SDL_CONTROLLER_AXIS_RIGHTX, 30000);  // not a direction
    let_host_run();
    EXPECT_EQ(keys(), kRight + kLeft + kUp);
}

TEST_F(SdlHost, KeyboardKeysBecomeTheirKeyStrings) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        std::string key;
    };
    for (const Case& c : {Case{SDLK_RIGHT, 0, kRight}, Case{SDLK_LEFT, 0, kLeft}, Case{SDLK_UP, 0, kUp},
                          Case{SDLK_DOWN, 0, kDown}, Case{SDLK_ESCAPE, 0, "\x1b"}, Case{SDLK_RETURN, 0, "\r"},
                          Case{SDLK_SPACE, 0, " "}, Case{SDLK_a, 0, "a"}, Case{SDLK_a, KMOD_LSHIFT, "A"},
                          Case{SDLK_7, 0, "7"}, Case{SDLK_KP_4, 0, kLeft}, Case{SDLK_F1, 0, ""},
                          Case{SDLK_F3, 0, ""}, Case{SDLK_TAB, 0, ""}, Case{SDLK_BACKSPACE, 0, ""},
                          Case{SDLK_LSHIFT, 0, ""}, Case{SDLK_RETURN, KMOD_LALT, ""}}) {
        push_key_event(c.sym, true, c.mod);
        push_key_event(c.sym, false, c.mod);
        let_host_run();
        EXPECT_EQ(keys(), c.key) << SDL_GetKeyName(c.sym);
    }
}

void push_text_event(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

TEST_F(SdlHost, KeysTheGameNeverReadsStayOutOfItsBufferHeldOrNot) {
    // Ctrl with a letter gives a control character, the other extended keys
    // a scan code of their own: no key script names them, so they never go in.
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        const char* text;  // the text event SDL sends with it, if any
    };
    for (const Case& c : {Case{SDLK_a, KMOD_LCTRL, nullptr}, Case{SDLK_z, KMOD_RCTRL, nullptr},
                          Case{SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, nullptr}, Case{SDLK_HOME, 0, nullptr},
                          Case{SDLK_END, 0, nullptr}, Case{SDLK_PAGEDOWN, 0, nullptr}, Case{SDLK_INSERT, 0, nullptr},
                          Case{SDLK_DELETE, 0, nullptr}, Case{SDLK_F10, 0, nullptr}, Case{SDLK_KP_7, 0, nullptr},
                          Case{SDLK_e, 0, "\xc3\xa9"}, Case{SDLK_SPACE, 0, "\x7f"}}) {
        push_key_event(c.sym, true, c.mod);
        if (c.text) push_text_event(c.text);
        push_key_event(c.sym, false, c.mod);
        let_host_run();
        EXPECT_EQ(keys(), "") << SDL_GetKeyName(c.sym) << " with " << c.mod;
    }
    // Held, the host's own repeats of it stay out too.
    push_key_event(SDLK_a, true, KMOD_LCTRL);
    let_host_run();
    SDL_Delay(700);  // past the first repeat
    let_host_run();
    push_key_event(SDLK_a, false, KMOD_LCTRL);
    let_host_run();
    EXPECT_EQ(keys(), "");
}

TEST_F(SdlHost, HostRepeatsReplaceTheSystemsRepeats) {
    push_key_event(SDLK_RIGHT, true);
    push_key_event(SDLK_RIGHT, true, 0, true);  // the desktop's own repeats
    push_key_event(SDLK_RIGHT, true, 0, true);
    let_host_run();
    EXPECT_EQ(keys(), kRight);
    push_key_event(SDLK_RIGHT, false);
    let_host_run();
}

TEST_F(SdlHost, DuringPlayKeysEnterOnlyWhenAFrameBegins) {
    push_key_event(SDLK_SPACE, true);  // before the first frame: at once
    push_key_event(SDLK_SPACE, false);
    let_host_run();
    EXPECT_EQ(keys(), " ");

    host.frame_begin();
    push_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    push_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    host.wait_until(host.now() + 3);  // a sound effect holds the frame
    host.frame_end();
    EXPECT_EQ(keys_waiting(), 0);
    host.frame_begin();
    EXPECT_EQ(keys(), kRight);
}

TEST_F(SdlHost, WaitForAKeyEndsOnANewKeyOnlyRepeatsIncluded) {
    // A held key waits in the buffer before the wait: the wait goes on past
    // it and ends at the key's first repeat.
    push_key_event(SDLK_SPACE, true);
    let_host_run();
    ASSERT_EQ(keys_waiting(), 1);
    host.wait_key_down(30);
    EXPECT_EQ(keys(), "  ") << "one space: the waiting key ended the wait; many: its repeat did not";
    push_key_event(SDLK_SPACE, false);
    let_host_run();

    push_key(Key{'x', 0});  // already waiting: does not end the wait
    push_button(SDL_CONTROLLER_BUTTON_BACK, true);
    host.wait_key_down(30);  // ends at the key, which stays in the buffer
    EXPECT_EQ(keys(), "x\x1b");
}

TEST_F(SdlHost, ClosingTheWindowEndsTheProgram) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    try {
        host.frame_begin();
        FAIL() << "no exit";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
}

TEST_F(SdlHost, FatalErrorShowsInAColourThatShows) {
    set_graphics_mode();
    set_text_colour(4);
    for (int i = 0; i < 16; ++i) set_palette_entry(static_cast<int16>(i), 0);  // the text colour is black
    SDL_Event e{};
    e.type = SDL_QUIT;  // the window's close ends the wait
    SDL_PushEvent(&e);
    testing::internal::CaptureStderr();
    sdl_host_report_fatal(FatalError{"File not found", "7.GRD"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("File not found\nHit any key to return to system\n", 0), 0u) << err;

    // Text row 2 holds the message in a colour unlike entry 0.
    int lit = -1;
    for (int y = 8; y < 16 && lit < 0; ++y)
        for (int x = 0; x < 8 * 14; ++x)
            if (machine.screen[y][x] != 0) lit = machine.screen[y][x];
    ASSERT_GE(lit, 0);
    const auto* c = machine.palette[lit];
    EXPECT_GT(c[0] + c[1] + c[2], 0);
    EXPECT_EQ(machine.screen[8][0 * 8 + 1] != 0, (kFont8x8['F'][0] & 0x40) != 0);
}

TEST_F(SdlHost, AltEnterTogglesFullscreenAndGivesNoKey) {
    set_graphics_mode();
    host.frame_end();  // the window appears with graphics
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    for (const bool full : {true, false}) {
        push_key_event(SDLK_RETURN, true, KMOD_LALT);
        push_key_event(SDLK_RETURN, false, KMOD_LALT);
        let_host_run();
        EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0, full);
    }
    EXPECT_EQ(keys_waiting(), 0);
}

void push_focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

// The player's own keys: by physical key, several each; the host's never
// reach the buffer, and an arrow bound to nothing gives nothing.
class BoundSdlHost : public SdlHost {
    WindowOptions options() override {
        WindowOptions o;
        o.mute = true;
        o.bindings.keys[static_cast<int>(Action::Left)] = {kKeyA, kKeyA + ('J' - 'A')};
        o.bindings.keys[static_cast<int>(Action::Pause)] = {kKeyA + ('P' - 'A')};
        o.bindings.pads[static_cast<int>(Action::Rewind)] = {kPadY};
        return o;
    }
};

TEST_F(BoundSdlHost, BoundKeysGiveTheirActionsAndHostKeysStayOutOfTheBuffer) {
    struct Case {
        SDL_Keycode sym;
        std::string key;
    };
    for (const Case& c : {Case{SDLK_a, kLeft}, Case{SDLK_j, kLeft}, Case{SDLK_LEFT, ""}, Case{SDLK_p, ""},
                          Case{SDLK_F5, ""}, Case{SDLK_b, "b"}, Case{SDLK_RIGHT, kRight}}) {
        push_key_event(c.sym, true);
        push_key_event(c.sym, false);
        let_host_run();
        EXPECT_EQ(keys(), c.key) << SDL_GetKeyName(c.sym);
    }
    windowHost.poll();  // forget the presses so far
    push_key_event(SDLK_p, true);
    push_key_event(SDLK_F5, true);
    push_key_event(SDLK_F5, false);
    push_button(SDL_CONTROLLER_BUTTON_Y, true);
    const ActionInput in = windowHost.poll();
    EXPECT_EQ(in.pressed[static_cast<int>(Action::Pause)], 1);
    EXPECT_TRUE(in.held[static_cast<int>(Action::Pause)]);
    EXPECT_EQ(in.pressed[static_cast<int>(Action::Quicksave)], 1);
    EXPECT_FALSE(in.held[static_cast<int>(Action::Quicksave)]);
    EXPECT_TRUE(in.held[static_cast<int>(Action::Rewind)]);
    push_key_event(SDLK_p, false);
    push_button(SDL_CONTROLLER_BUTTON_Y, false);
    const ActionInput after = windowHost.poll();
    EXPECT_EQ(after.pressed[static_cast<int>(Action::Pause)], 0);
    EXPECT_FALSE(after.held[static_cast<int>(Action::Pause)]);
    EXPECT_FALSE(after.held[static_cast<int>(Action::Rewind)]);
    EXPECT_EQ(keys(), "");
}

// The player holds the game while the window has not the keyboard (when
// asked to): the window says when that is, and goes on as it is told.
TEST_F(SdlHost, TellsThePlayerWhileTheWindowHasNotTheKeyboard) {
    host.frame_begin();
    EXPECT_FALSE(windowHost.poll().unfocused);
    push_focus(false);
    EXPECT_TRUE(windowHost.poll().unfocused);
    host.frame_end();
    host.frame_begin();  // the frame loop is the player's to hold
    EXPECT_TRUE(windowHost.poll().unfocused);
    push_focus(true);
    EXPECT_FALSE(windowHost.poll().unfocused);
}

TEST_F(SdlHost, WithoutPausingWhenUnfocusedNothingIsHeldAway) {
    host.frame_begin();
    push_focus(false);
    host.frame_end();
    host.frame_begin();  // goes on unfocused
    push_focus(true);
    host.frame_end();
    host.frame_begin();
    EXPECT_FALSE(windowHost.poll().heldAway);
}

class MutedSdlHost : public SdlHost {
    WindowOptions options() override {
        WindowOptions o;
        o.mute = true;
        o.ignoreKeyboard = true;
        return o;
    }
};

TEST_F(MutedSdlHost, ReplayIgnoresThePlayersKeysButKeepsTheToneClock) {
    EXPECT_EQ(sdl_host_audio_rate(), 0);
    push_key_event(SDLK_ESCAPE, true);
    let_host_run();
    EXPECT_EQ(keys_waiting(), 0);
    // Tone timing comes from the clock, sound or not: an effect's 21 one-tick
    // tones hold the caller until no more than three are queued.
    for (int i = 0; i < 21; ++i) play_tone(static_cast<int16>(400 + i), 0.03f);
    ASSERT_LE(machine.toneCount, 3) << "the caller was not held while the tones played";
    ASSERT_GE(machine.toneCount, 1);
    EXPECT_EQ(machine.tones[machine.toneCount - 1].frequency, 420) << "every tone went through the queue";
}

// The colour of the window's centre as last presented (dummy driver: the
// software renderer draws into the window's own surface).
Uint32 centre_colour(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return 0;
    SDL_LockSurface(surface);
    const auto* row = static_cast<const Uint8*>(surface->pixels) + (surface->h / 2) * surface->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + (surface->w / 2) * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    SDL_UnlockSurface(surface);
    return (Uint32{r} << 16) | (Uint32{g} << 8) | b;
}

TEST_F(SdlHost, APaletteChangeRecoloursThePictureWithoutARedraw) {
    set_graphics_mode();
    fill_box(0, 0, 319, 199, 3);
    host.frame_end();
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    const Uint32 before = centre_colour(window);
    EXPECT_EQ(before, 0x00AAAAu);  // entry 3 of the default palette, (0, 42, 42)
    const auto drawn = machine.screenVersion;
    set_palette_entry(3, 63 * 65536 + 63 * 256);  // (0, 63, 63)
    host.frame_end();
    EXPECT_EQ(machine.screenVersion, drawn);  // nothing was redrawn
    EXPECT_EQ(centre_colour(window), 0x00FFFFu);
}
