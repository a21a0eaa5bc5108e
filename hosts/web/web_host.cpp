#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/common/tone_synth.h"
#include "hosts/common/window_logic.h"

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

constexpr std::size_t kPendingMax = 64;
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
};

PageState page;

struct WebHost {
    WebOptions options;

    std::uint32_t rgba[kScreenH * kScreenW] = {};
    std::uint32_t colours[256] = {};
    bool coloursBuilt = false;
    bool textModeSeen = true;
    std::uint32_t screenSeen = 0, paletteSeen = 0;
    double lastPresent = -1;
    double lastPump = -1;

    Typematic typematic;
    std::deque<Key> pending;  // keys that arrived while a frame ran
    bool playing = false;     // the first frame has begun
    int immediate = 0;        // inside a wait that takes keys at once
    bool keyWentDown = false;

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
        auto eight = [](int v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
        w.colours[i] = eight(palette[i][0]) | eight(palette[i][1]) << 8 | eight(palette[i][2]) << 16 | 0xFF000000u;
    }
    w.coloursBuilt = true;
}

// Presents when the screen or the palette changed. Text mode shows nothing:
// the page stays black until the game sets its graphics mode.
void present(bool force = false) {
    if (!machine.graphicsMode) return;
    const bool paletteChanged = !w.coloursBuilt || w.textModeSeen || w.paletteSeen != machine.paletteVersion;
    if (!force && !paletteChanged && w.screenSeen == machine.screenVersion) return;
    if (paletteChanged) build_colours();
    const std::uint8_t* src = &machine.screen[0][0];
    for (int i = 0; i < kScreenW * kScreenH; ++i) w.rgba[i] = w.colours[src[i]];
    zd_js_present(w.rgba);
    w.textModeSeen = false;
    w.paletteSeen = machine.paletteVersion;
    w.screenSeen = machine.screenVersion;
    w.lastPresent = seconds();
}

// ---------------------------------------------------------------- keys

void offer(Key key) {
    w.keyWentDown = true;
    if (w.options.ignoreKeyboard) return;
    if (!w.playing || w.immediate > 0) push_key(key);
    else if (w.pending.size() < kPendingMax) w.pending.push_back(key);
}

void flush_pending() {
    while (!w.pending.empty()) {
        push_key(w.pending.front());
        w.pending.pop_front();
    }
}

// Gamepads, then the key repeats that fell due.
void pump() {
    zd_js_poll();
    w.typematic.repeat_until(seconds(), offer);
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
    flush_pending();
    ++w.immediate;
    w.keyWentDown = false;
    const double end = seconds() + s;
    for (;;) {
        service();
        if (w.keyWentDown || seconds() >= end) break;
        sleep_for(std::min({end, w.typematic.next_due(), seconds() + kPumpEvery * 4}) - seconds());
    }
    --w.immediate;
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

void h_frame_begin() {
    if (!w.playing) {
        w.playing = true;
        w.pacer.restart();
    }
    for (;;) {
        const double left = w.pacer.deadline(seconds()) - seconds();
        if (left <= 0) break;
        sleep_for(left);
    }
    pump();
    w.pacer.begin(seconds());
    if (w.frameStarts.size() < kFrameLogMax) w.frameStarts.push_back(emscripten_get_now());
    ++w.frames;
    flush_pending();
}

void h_frame_end() {
    present();
    zd_js_frame_end(static_cast<double>(w.frames));
}

void h_program_ending() {}

}  // namespace

void use_web_host(const WebOptions& options) {
    w = WebHost{};
    w.options = options;
    w.frameStarts.reserve(kFrameLogMax);
    host = Host{h_now,          h_wait_until,  h_tone_queued, h_silence,   h_wait_key_down,
                h_level_loaded, h_title_shown, h_frame_begin, h_frame_end, h_program_ending};
}

void web_host_report_fatal(const FatalError& error) {
    report_fatal_to_stderr(error);
    silence_now();
    if (machine.graphicsMode) {
        draw_fatal_report(error);
        present(true);
    }
    zd_js_fatal(error.message, error.detail.c_str(), kHitAnyKey);
    ++w.immediate;
    w.typematic.release_all();
    w.keyWentDown = false;
    while (!w.keyWentDown) {
        sleep_for(0.05);
        pump();
    }
    --w.immediate;
}

void web_host_ended(int status, const char* why) {
    silence_now();
    zd_js_ended(status, why);
}

// ---------------------------------------------------------------- the page's calls

extern "C" {

// A key went down; `id` names where it came from, so its release stops the
// right repeat. The browser's own repeats never come here.
EMSCRIPTEN_KEEPALIVE void zd_key_down(int id, int code, int scan) {
    const Key key{static_cast<char>(code), static_cast<char>(scan)};
    offer(key);
    w.typematic.press(id, key, seconds());
}

EMSCRIPTEN_KEEPALIVE void zd_key_up(int id) { w.typematic.release(id); }

// The page lost the keyboard: no key-up will come for the keys held.
EMSCRIPTEN_KEEPALIVE void zd_keys_lost() { w.typematic.release_all(); }

// A click where a key is asked for ("Hit any key"): ends the wait, gives no key.
EMSCRIPTEN_KEEPALIVE void zd_poke() { w.keyWentDown = true; }

// The page was hidden (1) or shown again (0): game time stands still between.
EMSCRIPTEN_KEEPALIVE void zd_hold(int hidden) {
    const double t = emscripten_get_now();
    if (hidden && page.holdStartMs < 0) {
        page.holdStartMs = t;
        w.typematic.release_all();
    } else if (!hidden && page.holdStartMs >= 0) {
        page.heldMs += t - page.holdStartMs;
        page.holdStartMs = -1;
    }
}

EMSCRIPTEN_KEEPALIVE void zd_open_gate() { page.gateOpen = true; }

// Sound is allowed now: the page's audio output runs at `rate` and asks for
// its samples `leadMs` behind the game's clock, so every tone is queued
// before it is needed.
EMSCRIPTEN_KEEPALIVE void zd_audio_start(int rate, double leadMs) {
    SynthSettings settings;
    settings.rate = rate;
    settings.leadTicks = leadMs / 1000 / kToneTickSeconds;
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
