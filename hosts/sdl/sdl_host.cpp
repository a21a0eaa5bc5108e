// The real host: the window, the speaker, the keyboard and gamepads through
// SDL2, joined into the platform's host table. The rooms do the work.
#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "hosts/sdl/sdl_rooms.h"
#include "platform/host.h"
#include "platform/stop_signal.h"
#include "os/os.h"

namespace sdlhost {

namespace {

using Clock = std::chrono::steady_clock;

// The host's own: the clock, the pace of frames, and what it tells the player.
struct HostRoom {
    Clock::time_point start = Clock::now();
    bool started = false;
    WindowOptions options;  // as they stand now
    bool eventsWake = false;  // SDL can sleep until an event comes
    FramePacer pacer{70};
    // The game's clock, in tone ticks, where it was let run ahead of the
    // real one; the real clock takes over once it passes.
    double gameAhead = 0;
};

HostRoom self;

}  // namespace

double seconds() { return std::chrono::duration<double>(Clock::now() - self.start).count(); }
double now_ticks() { return seconds() / kToneTickSeconds; }

void sleep_until(double t) {
    const auto at = self.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
    std::this_thread::sleep_until(at);
}

void wait_frame() {
    const double due = self.pacer.deadline(seconds());
    while (seconds() < due) {
        wait_event_until(due);
        pump();
    }
    self.pacer.begin(seconds());
}

double frame_period() { return self.pacer.period; }

// A slower speed slows the frames alone; tones keep their pitch and length.
FramePacer pacer_for(const WindowOptions& o) {
    const int speed = o.speed >= 25 && o.speed <= 100 ? o.speed : 100;
    return FramePacer((o.fps > 0 ? o.fps : 70) * speed / 100.0);
}

void apply_options(const WindowOptions& options) {
    const WindowOptions before = self.options;
    self.options = options;
    if (options.speed != before.speed || options.fps != before.fps) self.pacer = pacer_for(options);
    if (options.volume != before.volume || options.mute != before.mute) {
        close_audio();
        open_audio(options);
    }
    set_bindings(options.bindings);
    apply_video(before, options);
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
    present_if_due(self.pacer.period);
}

double h_now() { return std::max(now_ticks(), self.gameAhead); }

void h_wait_until(double ticks) {
    if (seconds() - last_pump() >= kPumpEvery) service();
    const double now = h_now();
    if (ticks - now_ticks() <= kToneWaitsAhead / kToneTickSeconds) {
        // A wait always moves the game's clock, if only by its last digit:
        // the tone queue asks again when its sum rounded back to now.
        self.gameAhead = std::max(ticks, std::nextafter(now, HUGE_VAL));
        return;
    }
    const double target = ticks * kToneTickSeconds;
    for (;;) {
        const double t = seconds();
        if (t >= target) break;
        if (t - last_pump() >= kPumpEvery) service();
        // The rest of a wait the lead allows in one sleep: a pump in
        // between would wake it twice.
        const double left = target - seconds();
        sleep_until(left <= kToneWaitsAhead + kPumpEvery ? target : std::min(target, last_pump() + kPumpEvery));
    }
    self.gameAhead = std::max(self.gameAhead, ticks);
}

void h_tone_queued(int16 frequency, int ticks, double start) { queue_tone(frequency, ticks, start); }

void h_silence() { silence_now(); }

void h_wait_key_down(double s) {
    flush_pending();
    begin_keys_at_once();
    forget_key_down();
    const double end = seconds() + s;
    try {
        for (;;) {
            service();
            if (!mark_key_wait() || key_went_down() || seconds() >= end) break;
            wait_event_until(end);
        }
    } catch (...) {
        end_keys_at_once();
        throw;
    }
    end_keys_at_once();
}

void h_level_loaded() { service(); }

void h_title_shown() {
    show_when_graphics();
    present(true);
    pump();
}

// Between the bursts of frames nobody sees: asleep until the frame's time,
// unless something shows the window, which is then drawn whole at once.
// Where SDL would look for events every millisecond instead of waiting for
// them (a gamepad open, a driver with no display), it is a plain sleep.
void sleep_unseen_until(double deadline) {
    rest_audio_if_idle(h_now());
    while (seconds() < deadline && !seen_by_someone()) {
        if (self.eventsWake && !pads_open()) {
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
    if (start_playing()) self.pacer.restart();
    show_when_graphics();
    const double deadline = self.pacer.deadline(seconds());
    if (!seen_by_someone()) {
        if (deadline - seconds() <= kUnseenFramesAhead) {
            // Ahead of time, on the frame's own time: its tones sound when
            // the frame should have run.
            self.gameAhead = std::max(self.gameAhead, deadline / kToneTickSeconds);
            if (seconds() - last_pump() >= kPumpEvery) pump();
        } else {
            sleep_unseen_until(deadline);
        }
    }
    if (seen_by_someone()) {
        wake_audio();  // before a tone in sight would wait for it
        if (deadline > seconds()) sleep_until(deadline);
        pump();
    }
    self.pacer.begin(seconds());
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
    self = HostRoom{};
    self.options = options;
    self.pacer = pacer_for(options);
    open_input(options);

    // Nothing to open a window on: say so once, before the display
    // libraries get a chance to print their own complaints.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool named = asked && *asked;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!named && !(x11 && *x11) && !(wayland && *wayland))
        fatal("No display for the window", "neither DISPLAY nor WAYLAND_DISPLAY is set");
    // The desktop ties the window to its launcher by this class; SDL reads
    // it from the environment only, as its video starts.
    if (!options.windowClass.empty()) {
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.windowClass.c_str(), 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.windowClass.c_str(), 0);
    }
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
    self.started = true;
    self.eventsWake = driver != "offscreen" && driver != "dummy";
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    open_video(options);
    SDL_StartTextInput();

    open_audio(options);
    host = Host{h_now,          h_wait_until,  h_tone_queued, h_silence,   h_wait_key_down,
                h_level_loaded, h_title_shown, h_frame_begin, h_frame_end, h_program_ending};
    fill_window_host();
}

void sdl_host_report_fatal(const FatalError& error) {
    report_fatal_to_stderr(error);
    if (!self.started || !window_open() || !machine.graphicsMode) {
        os::wait_terminal_key();
        return;
    }
    silence_now();
    show_when_graphics();
    draw_fatal_report(error);

    set_fatal_wait(true);
    try {
        pump();  // keys already on their way do not count
        forget_key_down();
        present(true);
        while (!key_went_down() && !quit_asked() && !stop_signal()) {
            wait_event_until(seconds() + 0.05);
            pump();
            present();
        }
    } catch (...) {
    }
    set_fatal_wait(false);
}

bool sdl_host_closed() { return self.started && quit_asked(); }

void sdl_host_shutdown() {
    close_audio();
    close_pads();
    close_video();
    if (self.started) SDL_Quit();
    self.started = false;
    windowHost = WindowHost{};
}
