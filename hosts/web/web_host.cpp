#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/tone_synth.h"
#include "hosts/common/window_keys.h"
#include "hosts/common/window_logic.h"
#include "hosts/web/web_keys.h"
#include "hosts/web/web_picture.h"
#include "platform/host.h"
#include "platform/machine.h"

// The page's side of the host, in web/page.js: Module.zd.
// clang-format off
EM_ASYNC_JS(void, zd_js_sleep, (double ms), { await Module.zd.sleep(ms); });
EM_JS(int, zd_js_poll, (), { return Module.zd.poll(); });
EM_JS(void, zd_js_tone, (int frequency, int ticks, double start), { Module.zd.tone(frequency, ticks, start); });
EM_JS(void, zd_js_title_shown, (), { Module.zd.titleShown(); });
EM_JS(void, zd_js_frame_end, (double frame), { Module.zd.frameEnd(frame); });
EM_JS(void, zd_js_fatal, (const char* message, const char* detail, const char* prompt), {
    Module.zd.fatal(UTF8ToString(message), UTF8ToString(detail), UTF8ToString(prompt));
});
EM_JS(void, zd_js_ended, (int status, const char* why), { Module.zd.ended(status, UTF8ToString(why)); });
// clang-format on

namespace {

constexpr double kPumpEvery = 0.004;      // seconds between gamepad polls, at most
constexpr double kPadPollEvery = 0.016;   // inside a wait for a key, with a pad about
constexpr std::size_t kFrameLogMax = 1 << 16;
// How far the game's clock may run ahead of the real one in the tone
// queue's waits: the title tune's one-tick waits become a sleep now and
// then instead of a wake each. The sound plays behind the real clock, so
// its tones only arrive the earlier. On the title, where nothing moves,
// a tenth of a second; in play as in the window.
constexpr double kToneWaitsAhead = 0.010;
constexpr double kTitleToneWaitsAhead = 0.100;

// What the page told the host; it may speak before the game starts.
struct PageState {
    double heldMs = 0;        // time the page spent held (hidden, or unfocused when set): not game time
    double holdStartMs = -1;  // >= 0 while held
    bool gateOpen = false;
    double nextTone = 0;  // tone clock where the next tone from outside the game starts
};

PageState page;

struct WebHost {
    WebOptions options;
    double lastPresent = -1;
    double lastPump = -1;
    bool padsSeen = false;  // the page has seen a pad: poll it inside waits too
    double gameAhead = 0;   // the game's clock in ticks where a tone wait let it run ahead

    WindowKeys keys;
    bool heldAway = false;  // the page was held during play since the player last looked

    long frames = 0;
    std::vector<double> frameStarts;  // page time of every frame's start, ms
    int lateWakes = 0;                // waits that woke more than a tone tick late
    FramePacer pacer{70};
};

WebHost w;

// The real clock, less the time the page was held.
double clock_ms() {
    const double at = page.holdStartMs >= 0 ? page.holdStartMs : emscripten_get_now();
    return at - page.heldMs;
}
double seconds() { return clock_ms() / 1000; }
double now_ticks() { return seconds() / kToneTickSeconds; }

// Hands the thread to the browser for up to `s` seconds of real time; a
// key or the page coming back ends it early.
void sleep_for(double s) {
    if (s > 0) zd_js_sleep(s * 1000);
}

void silence_now() {
    machine.toneCount = 0;
    zd_js_tone(0, 0, -1);
    page.nextTone = 0;
}

void present(bool whole = false) {
    if (present_web_picture(whole) || whole) w.lastPresent = seconds();
}

// ---------------------------------------------------------------- keys

// Gamepads, then the key repeats that fell due.
void pump() {
    w.padsSeen = zd_js_poll() != 0;
    repeat_keys(w.keys, seconds());
    w.lastPump = seconds();
}

void service() {
    pump();
    if (seconds() - w.lastPresent >= w.pacer.period) present();
}

// ---------------------------------------------------------------- host

double h_now() { return std::max(now_ticks(), w.gameAhead); }

void h_wait_until(double ticks) {
    if (seconds() - w.lastPump >= kPumpEvery) service();
    const double target = ticks * kToneTickSeconds;
    if (target - seconds() <= (w.keys.playing ? kToneWaitsAhead : kTitleToneWaitsAhead)) {
        // A wait always moves the game's clock, if only by its last digit:
        // the tone queue asks again when its sum rounded back to now.
        w.gameAhead = std::max(ticks, std::nextafter(h_now(), HUGE_VAL));
        return;
    }
    // Asleep until the real clock gets there: the lead is free again.
    for (;;) {
        const double left = target - seconds();
        if (left <= 0.0005) break;
        sleep_for(left);
        service();
    }
    if (seconds() - target > kToneTickSeconds) ++w.lateWakes;
    w.gameAhead = std::max(w.gameAhead, ticks);
}

void h_tone_queued(int16 frequency, int ticks, double start) { zd_js_tone(frequency, ticks, start); }

void h_silence() { silence_now(); }

void h_wait_key_down(double s) {
    flush_keys(w.keys);
    ++w.keys.immediate;
    w.keys.keyWentDown = false;
    const double end = seconds() + s;
    try {
        for (;;) {
            service();
            if (!mark_key_wait() || w.keys.keyWentDown || seconds() >= end) break;
            // A key wakes the wait; a pad must be looked at.
            double until = std::min(end, w.keys.typematic.next_due());
            if (w.padsSeen) until = std::min(until, seconds() + kPadPollEvery);
            sleep_for(until - seconds());
        }
    } catch (...) {
        --w.keys.immediate;
        throw;
    }
    --w.keys.immediate;
}

void h_level_loaded() { pump(); }

void h_title_shown() {
    present(true);
    zd_js_title_shown();
    pump();
    // Browsers let a page sound only after a gesture: the title waits for it,
    // so the tune is heard from its first note. A pad is looked at now and then.
    while (w.options.holdTitle && !page.gateOpen) {
        sleep_for(0.1);
        pump();
    }
}

// Asleep until the next frame is due; the frame begins. A wake within half
// a millisecond of it is on time: the pacer keeps the schedule.
void wait_frame() {
    for (;;) {
        const double left = w.pacer.deadline(seconds()) - seconds();
        if (left <= 0.0005) break;
        sleep_for(left);
    }
    pump();
    w.pacer.begin(seconds());
}

void h_frame_begin() {
    if (!w.keys.playing) {
        w.keys.playing = true;
        w.pacer.restart();
    }
    wait_frame();
    if (w.frameStarts.size() < kFrameLogMax) w.frameStarts.push_back(emscripten_get_now());
    ++w.frames;
    flush_keys(w.keys);
}

void h_frame_end() {
    present();
    zd_js_frame_end(static_cast<double>(w.frames));
}

void h_program_ending() {}

// ---------------------------------------------------------------- the window interface

ActionInput wh_poll() {
    pump();
    ActionInput in = take_actions(w.keys);
    in.heldAway = w.heldAway;
    w.heldAway = false;
    return in;
}

void wh_show(const std::vector<OverlayLine>& lines, const std::string& corner) {
    Overlay& o = web_overlay();
    o.lines = lines;
    o.corner = corner;
    ++o.version;
}

void wh_present() { present(true); }

void wh_wait_a_while() { sleep_for(0.05); }

void wh_tone(int16 frequency, int ticks) {
    double start = 0;
    if (outside_tone_start(page.nextTone, ticks, now_ticks(), start)) zd_js_tone(frequency, ticks, start);
}

void wh_silence() {
    zd_js_tone(0, 0, -1);
    page.nextTone = 0;
}

void wh_drop_keys() { w.keys.pending.clear(); }
void wh_menu_keys(bool on) { set_menu_keys(w.keys, on); }

}  // namespace

void use_web_host(const WebOptions& options) {
    w = WebHost{};
    w.options = options;
    w.keys.bindings = options.window.bindings;
    w.keys.ignoreKeyboard = options.window.ignoreKeyboard;
    reset_web_picture();
    // A slower speed slows the frames alone; tones keep their pitch and length.
    const int fps = options.window.fps > 0 ? options.window.fps : 70;
    const int speed = options.window.speed >= 25 && options.window.speed <= 100 ? options.window.speed : 100;
    w.pacer = FramePacer(fps * speed / 100.0);
    w.frameStarts.reserve(kFrameLogMax);
    host = Host{h_now,          h_wait_until,  h_tone_queued, h_silence,   h_wait_key_down,
                h_level_loaded, h_title_shown, h_frame_begin, h_frame_end, h_program_ending};
    WindowHost h;
    h.poll = wh_poll;
    h.show = wh_show;
    h.present = wh_present;
    h.wait_frame = wait_frame;
    h.wait_a_while = wh_wait_a_while;
    h.tone = wh_tone;
    h.silence = wh_silence;
    h.drop_keys = wh_drop_keys;
    h.seconds = seconds;
    h.menu_keys = wh_menu_keys;
    windowHost = h;  // no key setup in the picture: the page's settings set the keys
}

void web_host_bindings(const Bindings& b) { w.keys.bindings = b; }

void web_host_report_fatal(const FatalError& error) {
    report_fatal_to_stderr(error);
    silence_now();
    if (machine.graphicsMode) {
        draw_fatal_report(error);
        present(true);
    }
    zd_js_fatal(error.message, error.detail.c_str(), kHitAnyKey);
    ++w.keys.immediate;
    w.keys.actionsEndWaits = true;
    w.keys.typematic.release_all();
    w.keys.keyWentDown = false;
    while (!w.keys.keyWentDown) {
        sleep_for(0.25);
        pump();
    }
    w.keys.actionsEndWaits = false;
    --w.keys.immediate;
}

void web_host_ended(int status, const char* why) {
    silence_now();
    zd_js_ended(status, why);
}

// ---------------------------------------------------------------- the page's calls

extern "C" {

// A key went down: `code` is its KeyboardEvent.code, `pcCode` and `pcScan`
// the key the PC keyboard gives for it (both 0 for none); `id` names it, so
// its release stops the right repeat. The browser's own repeats never come
// here. 1 when the host took it (the page keeps the browser's own use of
// it away).
EMSCRIPTEN_KEEPALIVE int zd_key_down(int id, const char* code, int pcCode, int pcScan) {
    const double now = seconds();
    const int usage = web_key_code(code);
    if (usage >= 0 && bound_down(w.keys, false, usage, id, now)) return 1;
    if (pcCode == 0 && pcScan == 0) return 0;
    w.keys.keyWentDown = true;  // any key of the PC's ends a wait for one, given to the game or not
    return unbound_down(w.keys, id, Key{static_cast<char>(pcCode), static_cast<char>(pcScan)}, now) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void zd_key_up(int id, const char* code) {
    const int usage = web_key_code(code);
    key_went_up(w.keys, false, usage, id);
}

// A pad's button went down or up: its number in the standard mapping.
EMSCRIPTEN_KEEPALIVE void zd_pad_down(int id, int standard) {
    const int button = web_pad_button(standard);
    if (button < 0) return;
    const double now = seconds();
    Key key;
    if (!bound_down(w.keys, true, button, id, now) && pad_game_key(button, key)) unbound_down(w.keys, id, key, now);
}

EMSCRIPTEN_KEEPALIVE void zd_pad_up(int id, int standard) { key_went_up(w.keys, true, web_pad_button(standard), id); }

// The left stick pushed one way: the arrow it gives, `scan`; released as a button.
EMSCRIPTEN_KEEPALIVE void zd_stick_down(int id, int scan) { press_key(w.keys, id, Key{0, static_cast<char>(scan)}, seconds()); }

// An action pressed or let go on the screen (a touch button), `id` naming
// the touch; its number as in the window interface.
EMSCRIPTEN_KEEPALIVE void zd_action(int id, int action, int down) {
    if (action < 0 || action >= kActionCount) return;
    if (down) action_went_down(w.keys, static_cast<Action>(action), id, seconds());
    else action_went_up(w.keys, static_cast<Action>(action), id);
}

// A key the game gets as if typed (a tap where it waits for any key).
EMSCRIPTEN_KEEPALIVE void zd_type(int pcCode, int pcScan) {
    offer_key(w.keys, Key{static_cast<char>(pcCode), static_cast<char>(pcScan)});
}

// The game's menu is open over the picture: keys move in it.
EMSCRIPTEN_KEEPALIVE int zd_menu_open() { return w.keys.menu ? 1 : 0; }

// The page lost the keyboard: no key-up will come for the keys held.
EMSCRIPTEN_KEEPALIVE void zd_keys_lost() { let_go_keys(w.keys); }

// A click where a key is asked for ("Hit any key"): ends the wait, gives no key.
EMSCRIPTEN_KEEPALIVE void zd_poke() { w.keys.keyWentDown = true; }

// The page was held (1: hidden, or unfocused when the player asked for
// that) or goes on (0): game time stands still between.
EMSCRIPTEN_KEEPALIVE void zd_hold(int held) {
    const double t = emscripten_get_now();
    if (held && page.holdStartMs < 0) {
        page.holdStartMs = t;
        let_go_keys(w.keys);
    } else if (!held && page.holdStartMs >= 0) {
        page.heldMs += t - page.holdStartMs;
        page.holdStartMs = -1;
        w.pacer.restart();
        if (w.keys.playing) w.heldAway = true;  // a pause all the same, for the recording's header
    }
}

EMSCRIPTEN_KEEPALIVE void zd_open_gate() { page.gateOpen = true; }

// The real clock as the game's tones count it, in ms: the sound follows it.
EMSCRIPTEN_KEEPALIVE double zd_clock_ms() { return clock_ms(); }

// For the page's tests and measurements.
EMSCRIPTEN_KEEPALIVE double zd_frames() { return static_cast<double>(w.frames); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zd_screen() { return &machine.screen[0][0]; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zd_palette() { return &machine.palette[0][0]; }
EMSCRIPTEN_KEEPALIVE int zd_graphics() { return machine.graphicsMode ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const double* zd_frame_starts() { return w.frameStarts.data(); }
EMSCRIPTEN_KEEPALIVE int zd_frame_starts_count() { return static_cast<int>(w.frameStarts.size()); }
EMSCRIPTEN_KEEPALIVE int zd_late_wakes() { return w.lateWakes; }
}
