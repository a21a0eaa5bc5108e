#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/picture_blocks.h"
#include "hosts/common/tone_synth.h"
#include "hosts/common/window_keys.h"
#include "hosts/common/window_logic.h"
#include "hosts/web/web_keys.h"
#include "platform/host.h"
#include "platform/machine.h"

// The page's side of the host, in web/page.js: Module.zd.
// clang-format off
EM_JS(void, zd_js_present, (const void* rgba), { Module.zd.present(rgba); });
EM_ASYNC_JS(void, zd_js_sleep, (double ms), { await Module.zd.sleep(ms); });
EM_JS(void, zd_js_poll, (), { Module.zd.poll(); });
EM_JS(void, zd_js_title_shown, (), { Module.zd.titleShown(); });
EM_JS(void, zd_js_frame_end, (double frame), { Module.zd.frameEnd(frame); });
EM_JS(void, zd_js_fatal, (const char* message, const char* detail, const char* prompt), {
    Module.zd.fatal(UTF8ToString(message), UTF8ToString(detail), UTF8ToString(prompt));
});
EM_JS(void, zd_js_ended, (int status, const char* why), { Module.zd.ended(status, UTF8ToString(why)); });
// clang-format on

namespace {

constexpr double kPumpEvery = 0.004;  // seconds between gamepad polls inside waits
constexpr std::size_t kFrameLogMax = 1 << 16;
constexpr int kAudioBlockMax = 8192;

// What the page told the host; it may speak before the game starts.
struct PageState {
    double heldMs = 0;        // time the page spent hidden: not game time
    double holdStartMs = -1;  // >= 0 while hidden
    bool gateOpen = false;
    std::unique_ptr<ToneSynth> synth;  // once sound is allowed
    std::vector<float> audio;
    double nextTone = 0;  // tone clock where the next tone from outside the game starts
};

PageState page;

struct WebHost {
    WebOptions options;

    std::uint32_t rgba[kScreenH * kScreenW] = {};
    std::uint32_t colours[256] = {};
    std::uint32_t dim[256] = {};  // the same darkened, under the overlay's boxes
    bool coloursBuilt = false;
    bool textModeSeen = true;
    std::uint32_t screenSeen = 0, paletteSeen = 0, overlaySeen = 0;
    double lastPresent = -1;
    double lastPump = -1;
    Overlay overlay;
    OverlayLayer layer;

    WindowKeys keys;
    bool heldAway = false;  // the page was hidden during play since the player last looked

    long frames = 0;
    std::vector<double> frameStarts;  // page time of every frame's start, ms
    int lateWakes = 0;                // waits that woke more than a tone tick late
    FramePacer pacer{70};
};

WebHost w;

// The game's clock: page time less the time the page was hidden.
double clock_ms() {
    const double at = page.holdStartMs >= 0 ? page.holdStartMs : emscripten_get_now();
    return at - page.heldMs;
}
double seconds() { return clock_ms() / 1000; }
double now_ticks() { return seconds() / kToneTickSeconds; }

// Hands the thread to the browser for up to `s` seconds of game time; a key
// or the page coming back ends it early.
void sleep_for(double s) {
    if (s > 0) zd_js_sleep(s * 1000);
}

void silence_now() {
    machine.toneCount = 0;
    if (page.synth) page.synth->silence();
}

// ---------------------------------------------------------------- display

void build_colours() {
    const auto& palette = machine.graphicsMode ? machine.palette : kVgaDefaultPalette;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t r = eight_bits(palette[i][0]), g = eight_bits(palette[i][1]), b = eight_bits(palette[i][2]);
        w.colours[i] = r | g << 8 | b << 16 | 0xFF000000u;
        w.dim[i] = under_box(r) | under_box(g) << 8 | under_box(b) << 16 | 0xFF000000u;
    }
    w.coloursBuilt = true;
}

// Presents when the screen, the palette or the overlay changed, the overlay
// over the picture (the corner text in its top right cells). Text mode
// shows nothing: the page stays black until the game sets its graphics mode.
void present(bool force = false) {
    if (!machine.graphicsMode) return;
    const bool paletteChanged = !w.coloursBuilt || w.textModeSeen || w.paletteSeen != machine.paletteVersion;
    const bool overlayChanged = w.overlaySeen != w.overlay.version;
    if (!force && !paletteChanged && !overlayChanged && w.screenSeen == machine.screenVersion) return;
    if (paletteChanged) build_colours();
    if (overlayChanged) build_overlay_layer(w.overlay, true, w.layer);
    const std::uint8_t* src = &machine.screen[0][0];
    for (int i = 0; i < kScreenW * kScreenH; ++i) w.rgba[i] = w.colours[src[i]];
    if (!w.overlay.lines.empty() || !w.overlay.corner.empty()) {
        const std::uint8_t* over = w.layer.pixels.data();
        for (int i = 0; i < kScreenW * kScreenH; ++i)
            if (over[i] != OverlayLayer::kNone) w.rgba[i] = over[i] == OverlayLayer::kText ? 0xFFFFFFFFu : w.dim[src[i]];
    }
    zd_js_present(w.rgba);
    w.textModeSeen = false;
    w.paletteSeen = machine.paletteVersion;
    w.screenSeen = machine.screenVersion;
    w.overlaySeen = w.overlay.version;
    w.lastPresent = seconds();
}

// ---------------------------------------------------------------- keys

// Gamepads, then the key repeats that fell due.
void pump() {
    zd_js_poll();
    repeat_keys(w.keys, seconds());
    w.lastPump = seconds();
}

void service() {
    pump();
    if (seconds() - w.lastPresent >= w.pacer.period) present();
}

// ---------------------------------------------------------------- host

double h_now() { return now_ticks(); }

void h_wait_until(double ticks) {
    const double target = ticks * kToneTickSeconds;
    for (;;) {
        const double t = seconds();
        if (t >= target) {
            if (t - target > kToneTickSeconds) ++w.lateWakes;
            return;
        }
        if (t - w.lastPump >= kPumpEvery) service();
        sleep_for(std::min(target, w.lastPump + kPumpEvery) - seconds());
    }
}

void h_tone_queued(int16 frequency, int ticks, double start) {
    if (page.synth) page.synth->queue(frequency, ticks, start);
}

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
            sleep_for(std::min({end, w.keys.typematic.next_due(), seconds() + kPumpEvery * 4}) - seconds());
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
    // so the tune is heard from its first note.
    while (w.options.holdTitle && !page.gateOpen) sleep_for(1);
}

// Asleep until the next frame is due; the frame begins.
void wait_frame() {
    for (;;) {
        const double left = w.pacer.deadline(seconds()) - seconds();
        if (left <= 0) break;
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
    w.overlay.lines = lines;
    w.overlay.corner = corner;
    ++w.overlay.version;
}

void wh_present() {
    w.coloursBuilt = false;
    present(true);
}

void wh_wait_a_while() { sleep_for(0.05); }

void wh_tone(int16 frequency, int ticks) {
    if (page.synth) queue_outside_tone(*page.synth, page.nextTone, frequency, ticks, now_ticks());
}

void wh_silence() {
    if (page.synth) page.synth->silence();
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
    windowHost = h;  // no key setup in the page: next_press stays empty
}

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
        sleep_for(0.05);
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

// The page lost the keyboard: no key-up will come for the keys held.
EMSCRIPTEN_KEEPALIVE void zd_keys_lost() { let_go_keys(w.keys); }

// A click where a key is asked for ("Hit any key"): ends the wait, gives no key.
EMSCRIPTEN_KEEPALIVE void zd_poke() { w.keys.keyWentDown = true; }

// The page was hidden (1) or shown again (0): game time stands still between.
EMSCRIPTEN_KEEPALIVE void zd_hold(int hidden) {
    const double t = emscripten_get_now();
    if (hidden && page.holdStartMs < 0) {
        page.holdStartMs = t;
        let_go_keys(w.keys);
    } else if (!hidden && page.holdStartMs >= 0) {
        page.heldMs += t - page.holdStartMs;
        page.holdStartMs = -1;
        if (w.keys.playing) w.heldAway = true;  // a pause all the same, for the recording's header
    }
}

EMSCRIPTEN_KEEPALIVE void zd_open_gate() { page.gateOpen = true; }

// Sound is allowed now: the page's audio output runs at `rate` and asks for
// its samples `leadMs` behind the game's clock, so every tone is queued
// before it is needed.
EMSCRIPTEN_KEEPALIVE void zd_audio_start(int rate, double leadMs) {
    if (w.options.window.mute) return;
    SynthSettings settings;
    settings.rate = rate;
    settings.leadTicks = leadMs / 1000 / kToneTickSeconds;
    settings.volume *= std::clamp(w.options.window.volume, 0, 100) / 100.0;  // the player's loudness
    page.synth = std::make_unique<ToneSynth>(settings);
    page.audio.assign(kAudioBlockMax, 0.0f);
}

// The next `count` samples of the speaker; null before zd_audio_start.
EMSCRIPTEN_KEEPALIVE const float* zd_audio_render(int count) {
    if (!page.synth) return nullptr;
    count = std::clamp(count, 0, kAudioBlockMax);
    page.synth->render(page.audio.data(), count, now_ticks());
    return page.audio.data();
}

// For the page's tests and measurements.
EMSCRIPTEN_KEEPALIVE double zd_frames() { return static_cast<double>(w.frames); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zd_screen() { return &machine.screen[0][0]; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zd_palette() { return &machine.palette[0][0]; }
EMSCRIPTEN_KEEPALIVE int zd_graphics() { return machine.graphicsMode ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const double* zd_frame_starts() { return w.frameStarts.data(); }
EMSCRIPTEN_KEEPALIVE int zd_frame_starts_count() { return static_cast<int>(w.frameStarts.size()); }
EMSCRIPTEN_KEEPALIVE int zd_late_wakes() { return w.lateWakes; }
EMSCRIPTEN_KEEPALIVE int zd_audio_late_starts() { return page.synth ? page.synth->late_starts() : 0; }
}
