// The real host: the window, the speaker, the keyboard and gamepads through
// SDL2, joined into the platform's host table. The rooms do the work.
#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host.h"
#include "hosts/sdl/sdl_player.h"
#include "hosts/sdl/sdl_rooms.h"
#include "platform/stop_signal.h"
#include "os/os.h"

namespace sdlhost {

WindowHost w;

double seconds() { return std::chrono::duration<double>(Clock::now() - w.start).count(); }
double now_ticks() { return seconds() / kToneTickSeconds; }

void sleep_until(double t) {
    const auto at = w.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
    std::this_thread::sleep_until(at);
}

}  // namespace sdlhost

using namespace sdlhost;

namespace {

constexpr double kPumpEvery = 0.004;  // seconds between event pumps inside waits

// How far the game's clock may run ahead of the real one, in seconds. A
// wait for the tone queue that ends within kToneWaitsAhead ends at once,
// and the next real wait sleeps until the real clock catches up: the title
// tune's 585 short waits a second cost a wake every 10 ms instead of one
// each. When nobody sees the window, frames run ahead too, several to a
// wake. Tones keep their times on the game's clock, and the synthesizer,
// which plays behind the real clock, only has them earlier; its queue holds
// the more.
constexpr double kToneWaitsAhead = 0.010;
constexpr double kUnseenFramesAhead = 0.100;

// Keeps the window alive inside a wait: events, and the picture when it
// changed, at most once a frame.
void service() {
    show_when_graphics();
    pump();
    if (w.video.dirty || seconds() - w.video.lastPresent >= w.pacer.period) present();
}

double h_now() { return std::max(now_ticks(), w.gameAhead); }

void h_wait_until(double ticks) {
    if (seconds() - w.lastPump >= kPumpEvery) service();
    const double now = h_now();
    if (ticks - now_ticks() <= kToneWaitsAhead / kToneTickSeconds) {
        // A wait always moves the game's clock, if only by its last digit:
        // the tone queue asks again when its sum rounded back to now.
        w.gameAhead = std::max(ticks, std::nextafter(now, HUGE_VAL));
        return;
    }
    const double target = ticks * kToneTickSeconds;
    for (;;) {
        const double t = seconds();
        if (t >= target) break;
        if (t - w.lastPump >= kPumpEvery) service();
        // The rest of a wait the lead allows in one sleep: a pump in
        // between would wake it twice.
        const double left = target - seconds();
        sleep_until(left <= kToneWaitsAhead + kPumpEvery ? target : std::min(target, w.lastPump + kPumpEvery));
    }
    w.gameAhead = std::max(w.gameAhead, ticks);
}

void h_tone_queued(int16 frequency, int ticks, double start) {
    note_tone(start + ticks);
    wake_audio();
    if (w.sound.synth) w.sound.synth->queue(frequency, ticks, start);
}

void h_silence() { silence_now(); }

void h_wait_key_down(double s) {
    flush_pending();
    ++w.input.immediate;
    w.input.keyWentDown = false;
    const double end = seconds() + s;
    try {
        for (;;) {
            service();
            if (playerInput.waitHook) playerInput.waitHook();
            if (w.input.keyWentDown || seconds() >= end) break;
            wait_event_until(end);
        }
    } catch (...) {
        --w.input.immediate;
        throw;
    }
    --w.input.immediate;
}

void h_level_loaded() { service(); }

void h_title_shown() {
    show_when_graphics();
    present(true);
    pump();
}

void hold_while_unfocused() {
    silence_now();
    while (!w.focused) {
        wait_event_until(seconds() + 0.1);
        pump();
        present();
    }
    playerInput.heldAway = true;  // a pause all the same, for the recording's header
    w.pacer.restart();
}

// Between the bursts of frames nobody sees: asleep until the frame's time,
// unless something shows the window, which is then drawn whole at once.
// Where SDL would look for events every millisecond instead of waiting for
// them (a gamepad open, a driver with no display), it is a plain sleep.
void sleep_unseen_until(double deadline) {
    rest_audio_if_idle(h_now());
    while (seconds() < deadline && !seen_by_someone()) {
        if (w.video.eventsWake && w.input.pads.empty()) {
            wait_event_until(deadline, 1.0);  // the deadline ends it first
            take_events();
        } else {
            sleep_until(deadline);
            pump();
        }
    }
    if (seen_by_someone()) present();
}

void h_frame_begin() {
    if (!w.input.playing) {
        w.input.playing = true;
        w.pacer.restart();
    }
    show_when_graphics();
    if (w.options.pauseUnfocused && !w.focused) hold_while_unfocused();
    const double deadline = w.pacer.deadline(seconds());
    if (!seen_by_someone()) {
        if (deadline - seconds() <= kUnseenFramesAhead) {
            // Ahead of time, on the frame's own time: its tones sound when
            // the frame should have run.
            w.gameAhead = std::max(w.gameAhead, deadline / kToneTickSeconds);
            if (seconds() - w.lastPump >= kPumpEvery) pump();
        } else {
            sleep_unseen_until(deadline);
        }
    }
    if (seen_by_someone()) {
        wake_audio();  // before a tone in sight would wait for it
        if (deadline > seconds()) sleep_until(deadline);
        pump();
    }
    if (w.options.pauseUnfocused && !w.focused) hold_while_unfocused();
    w.pacer.begin(seconds());
    flush_pending();
}

void h_frame_end() {
    show_when_graphics();
    present();
}

void h_program_ending() {}

}  // namespace

void use_sdl_host(const WindowOptions& options) {
    sdl_host_shutdown();
    std::vector<SynthStamp>* log = w.sound.stampLog;
    const std::size_t capacity = w.sound.stampCapacity;
    w = WindowHost{};
    w.options = options;
    w.sound.stampLog = log;
    w.sound.stampCapacity = capacity;
    // A slower speed slows the frames alone; tones keep their pitch and length.
    const int speed = options.speed >= 25 && options.speed <= 100 ? options.speed : 100;
    w.pacer = FramePacer((options.fps > 0 ? options.fps : 70) * speed / 100.0);
    playerInput = PlayerInputState{};

    // Nothing to open a window on: say so once, before the display
    // libraries get a chance to print their own complaints.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool named = asked && *asked;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!named && !(x11 && *x11) && !(wayland && *wayland))
        fatal("No display for the window", "neither DISPLAY nor WAYLAND_DISPLAY is set");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program's own end a run cleanly
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // the frame loop paces itself
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        fatal("No display for the window", why);
    }
    // With no display SDL falls back on a driver that shows nothing, and the
    // title would wait for a key no one can give; only a driver asked for by
    // name (the tests' dummy) may be invisible.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !named) {
        SDL_Quit();
        fatal("No display for the window", "no X11 or Wayland display to open it on");
    }
    w.started = true;
    w.video.eventsWake = driver != "offscreen" && driver != "dummy";
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    open_video();
    SDL_StartTextInput();

    open_audio();
    host = Host{h_now,          h_wait_until,  h_tone_queued, h_silence,   h_wait_key_down,
                h_level_loaded, h_title_shown, h_frame_begin, h_frame_end, h_program_ending};
}

void sdl_host_report_fatal(const FatalError& error) {
    report_fatal_to_stderr(error);
    if (!w.started || !w.video.window || !machine.graphicsMode) {
        os::wait_terminal_key();
        return;
    }
    silence_now();
    show_when_graphics();
    draw_fatal_report(error);

    w.inFatalWait = true;
    ++w.input.immediate;
    w.input.typematic.release_all();
    try {
        pump();  // keys already on their way do not count
        w.input.keyWentDown = false;
        present(true);
        while (!w.input.keyWentDown && !w.quit && !stop_signal()) {
            wait_event_until(seconds() + 0.05);
            pump();
            present();
        }
    } catch (...) {
    }
    --w.input.immediate;
    w.inFatalWait = false;
}

void sdl_host_shutdown() {
    close_audio();
    close_pads();
    close_video();
    if (w.started) SDL_Quit();
    w.started = false;
}
