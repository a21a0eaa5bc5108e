// The SDL host's own header, shared by its rooms and nothing else. Each
// room keeps its state to itself and is asked through these functions:
// the host (the clock, pacing, the host table: sdl_host.cpp), the window
// (its place, fullscreen, who can see it: sdl_video.cpp), the picture
// (presenting the screen and the overlay: sdl_picture.cpp), audio (the
// device and the synthesizer: sdl_audio.cpp), input (keys, their repeat,
// pads, the window's events: sdl_input.cpp), and the window interface's
// table filled from them (sdl_window_host.cpp).
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "hosts/common/tone_synth.h"
#include "hosts/common/window_logic.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/machine.h"
#include "platform/window.h"

namespace sdlhost {

// ---------------------------------------------------------------- host

double seconds();
double now_ticks();
// Precise sleeps: the tone queue holds about two ticks (3.4 ms), so a wait
// must not overshoot by a millisecond as SDL_Delay can.
void sleep_until(double t);
// Sleeps until the next frame is due, keeping the window alive.
void wait_frame();
double frame_period();  // seconds
// Fills windowHost from the rooms (sdl_window_host.cpp).
void fill_window_host();
// The options changed while the game runs: the pace, the sound, the keys,
// the window.
void apply_options(const WindowOptions& options);

// ---------------------------------------------------------------- window

void open_video(const WindowOptions& options);  // throws FatalError
void close_video();
bool window_open();
bool window_shown();
void show_when_graphics();
bool seen_by_someone();  // not hidden, minimized or covered
void toggle_fullscreen();
// Where the window stands out of fullscreen, and whether it is fullscreen.
bool window_place(WindowPlace& out);
// A new scale, square pixels or fullscreen, from `before` to `now`.
void apply_video(const WindowOptions& before, const WindowOptions& now);
void set_window_icon(const std::uint32_t* argb, int size);
// A window or render event the input room took: the window's to act on.
void window_event(const SDL_Event& e);

// ---------------------------------------------------------------- picture

// The way to the screen for `window`; throws FatalError.
void open_picture(SDL_Window* window, const WindowOptions& options);
void close_picture();
// Presents what changed in the screen, the palette or the overlay, or the
// whole picture when the window needs it; nothing while nobody sees it.
void present(bool force = false);
// The same when it changed or a frame's time passed since the last.
void present_if_due(double period);
// The next picture is drawn whole (exposed, resized, shown again).
void whole_picture_next();
void picture_targets_lost();
void picture_device_lost();
// The colours are built anew at the next picture (a snapshot was restored).
void colours_anew();
// What goes over and beside the picture; it shows at the next picture.
void set_overlay(const std::vector<OverlayLine>& lines, const std::string& corner);
bool presents_on_surface();  // the window's own surface, not a renderer
void set_square_pixels(bool on);

// ---------------------------------------------------------------- audio

void open_audio(const WindowOptions& options);
void close_audio();
// The machine's tone queue and the sound stop at once.
void silence_now();
// A tone the machine queued, sounding from `start` on the tone clock.
void queue_tone(int16 frequency, int ticks, double start);
// A tone from outside the game's queue, as soon as the last such ends.
void tone_now(int16 frequency, int ticks);
void silence_outside();
// Nobody sees the window and no tone has sounded for kAudioRestAfter: the
// device closes, so neither its thread nor the system's sound wakes for
// silence. The next tone, or the window seen again, opens it again.
constexpr double kAudioRestAfter = 2.0;  // seconds
void rest_audio_if_idle(double nowTicks);
void wake_audio();
SDL_AudioDeviceID audio_device();  // 0 when none is open
bool audio_resting();
// The last tone ends at `ticks`, as after a quiet spell.
void set_quiet_from(double ticks);

// ---------------------------------------------------------------- input

void open_input(const WindowOptions& options);
void close_pads();
bool pads_open();
// Takes every waiting event, then the key repeats that fell due.
void pump();
void take_events();  // the same for events SDL already gathered
double last_pump();
// Sleeps until an event comes, `t` passes, or a key repeat falls due, for
// at most `longest` seconds. SDL gathers the events as it waits: take_events
// has them.
void wait_event_until(double t, double longest = 0.05);
bool focused();
bool quit_asked();
// The first frame begins: from now on keys wait for a frame's start. True
// the first time.
bool start_playing();
void flush_pending();
void drop_pending();
// A new run starts: keys at once until its first frame, none held back or repeating.
void keys_for_new_run();
// Inside a wait that takes keys at once (a key ends it); nests.
void begin_keys_at_once();
void end_keys_at_once();
bool key_went_down();
void forget_key_down();
// The fatal error's wait: a host key ends it too, and closing the window
// only ends the wait.
void set_fatal_wait(bool on);
// Takes the waiting events; the host actions pressed since the last call.
ActionInput take_actions_now();
// The key setup's next press: a key's code or a pad button.
bool next_press(bool& pad, int& code, double wait);
// Keys move in a menu while on (window_keys.h).
void menu_keys(bool on);
void set_bindings(const Bindings& bindings);

}  // namespace sdlhost
