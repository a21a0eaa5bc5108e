/*
 * Runs the machine in an SDL window, with sound, keyboard and game controllers. use_sdl_host opens
 * everything and installs the h_ functions in the host table, through which the game then calls
 * back to wait, queue tones and mark its frames. Input flows from SDL events through handle and
 * offer to the machine's keys, while present carries the machine's screen to the window when it
 * changed. The state lives in the single object w, which the audio callback also reads from SDL's
 * own thread. sdl_host_shutdown undoes the opening and can run at any stage of it.
 */
#include "platform/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/window_logic.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "zeltrona drubis -part xiro-";
constexpr const char* kHitAnyKey = "Hit any key to return to system";
// The rate asked for; the device may settle on another, which is kept in w.audioRate.
constexpr int kAudioRate = 48000;
constexpr double kPumpEvery = 0.004;   // seconds between event pumps inside waits
// Keys beyond this many waiting for the next frame are dropped.
constexpr std::size_t kPendingMax = 64;

// Where a held key came from, so its release stops the right repeat.
constexpr int kPadIds = 1000;
// Each pad gets a block of 100 ids above the keyboard's scancodes, which stay below 1000. Button 3
// of pad 2 is 1000 + 200 + 3 = 1203.
int pad_id(SDL_JoystickID pad, int code) { return kPadIds + (pad % 1000) * 100 + code; }
// With axis 0 for x and 1 for y this gives 50 left, 51 right, 52 up and 53 down, within the pad's
// block of 100.
constexpr int kStickCode = 50;  // + axis * 2 + (positive ? 1 : 0)

struct Stick {
    int x = 0, y = 0;  // -1, 0, +1 with hysteresis
};

// The whole state of a window run. use_sdl_host replaces it by assignment, which closes nothing,
// so sdl_host_shutdown must have released the handles before.
struct WindowHost {
    WindowOptions options;
    // Time zero for seconds(); a fresh WindowHost starts the clock again.
    Clock::time_point start = Clock::now();
    // SDL_Init has succeeded, so shutdown owes it an SDL_Quit.
    bool started = false;

    // With ZD_FRAME_LOG set, when every frame began (seconds from start),
    // kept in memory so the loop writes nothing, and written at shutdown.
    std::string frameLog;
    std::vector<double> frameStarts;

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;  // 320x200 in the renderer's own format
    SDL_Texture* sharp = nullptr;    // the picture at whole multiples
    // The size sharp was made for; 0 means it has to be made again before use.
    int sharpW = 0, sharpH = 0;
    bool smoothing = false;  // the two-step picture: sharp, then the fraction smoothed
    Uint32 pixelFormat = SDL_PIXELFORMAT_ARGB8888;
    SDL_PixelFormat* format = nullptr;
    Uint32 colours[256] = {};
    bool shown = false;
    bool coloursBuilt = false;
    bool textModeSeen = true;
    // The machine's version counters as of the last present; a difference means there is something
    // new to show.
    std::uint32_t screenSeen = 0, paletteSeen = 0;
    bool dirty = true;  // exposed, resized, or textures lost
    // Before time zero, so the first picture and the first pump count as overdue.
    double lastPresent = -1;
    double lastPump = -1;

    SDL_AudioDeviceID audio = 0;
    // Owned here. The audio callback uses it without a null test, so it must exist while the
    // device runs.
    ToneSynth* synth = nullptr;
    int audioRate = 0;
    std::vector<float> scratch;
    // Belongs to the caller of sdl_host_log_audio and has to outlive the logging.
    std::vector<SynthStamp>* stampLog = nullptr;
    std::size_t stampCapacity = 0;

    Typematic typematic;
    std::deque<Key> pending;  // keys that arrived while a frame ran
    bool playing = false;     // the first frame has begun
    int immediate = 0;        // inside a wait that takes keys at once
    bool keyWentDown = false;
    // Holds the scancode, or -1 for none. finish_text sends textFallback if no character arrives.
    int textKey = -1;  // a printable key down, its character still to come
    Key textFallback;
    // Keyed by instance id, which the later events of a pad carry.
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    std::map<SDL_JoystickID, Stick> sticks;

    bool focused = true;
    bool quit = false;
    // Keeps pump from throwing when the window is closed during the fatal message.
    bool inFatalWait = false;
    FramePacer pacer{70};
};

WindowHost w;

double seconds() { return std::chrono::duration<double>(Clock::now() - w.start).count(); }
double now_ticks() { return seconds() / kToneTickSeconds; }

// Precise sleeps: the tone queue holds about two ticks (3.4 ms), so a wait
// must not overshoot by a millisecond as SDL_Delay can.
void sleep_until(double t) {
    const auto at = w.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
    std::this_thread::sleep_until(at);
}

// ---------------------------------------------------------------- sound

void audio_callback(void*, Uint8* stream, int len) {
    // Runs on SDL's audio thread. It fills the stream with 16-bit mono samples in pieces no larger
    // than scratch, giving the synth the tone-clock time of each piece's first sample.
    auto* out = reinterpret_cast<Sint16*>(stream);
    // SDL gives the length in bytes: 1024 bytes are 512 samples.
    const int count = len / static_cast<int>(sizeof(Sint16));
    const double clock = now_ticks();
    const double perSample = 1.0 / (w.audioRate * kToneTickSeconds);
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, static_cast<int>(w.scratch.size()));
        w.synth->render(w.scratch.data(), n, clock + done * perSample);
        for (int i = 0; i < n; ++i) {
            // The clamp comes before the scaling so that a loud sum stays within 16 bits: 1.2
            // becomes 1.0 and then 32767 instead of wrapping round.
            const float v = std::clamp(w.scratch[i], -1.0f, 1.0f);
            out[done + i] = static_cast<Sint16>(std::lrint(v * 32767.0f));
        }
        done += n;
    }
}

// Sound is optional: a failure here is reported on stderr and leaves audio at 0 and synth null,
// and the game plays on in silence.
void open_audio() {
    if (w.options.mute) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(std::clamp(w.options.audioFrames, 64, 4096));
    want.callback = audio_callback;
    // Only the frequency may differ from what was asked, so the callback can count on 16-bit mono.
    // SDL opens the device paused.
    w.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!w.audio) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    w.audioRate = have.freq;
    SynthSettings settings;
    settings.rate = have.freq;
    // One block behind the tone clock plus room for the callback's jitter:
    // every tone is queued before the audio thread needs it.
    const double block = static_cast<double>(have.samples) / have.freq;
    // With 512 samples at 48000 Hz a block lasts 10.7 ms; 5 ms more make 15.7 ms, which is then
    // expressed in tone ticks.
    settings.leadTicks = (block + 0.005) / kToneTickSeconds;
    w.synth = new ToneSynth(settings);
    w.synth->log_stamps(w.stampLog, w.stampCapacity);
    w.scratch.assign(std::max<int>(have.samples, 64), 0.0f);
    // Started last, because the callback needs the synth, the rate and a scratch buffer that is
    // not empty: with a size of 0 its loop would never advance.
    SDL_PauseAudioDevice(w.audio, 0);
}

// Clears both ends of the sound: the tones the machine still counts and those already handed to
// the synth.
void silence_now() {
    machine.toneCount = 0;
    if (w.synth) w.synth->silence();
}

// ---------------------------------------------------------------- display

void build_colours() {
    const auto& palette = machine.graphicsMode ? machine.palette : kVgaDefaultPalette;
    for (int i = 0; i < 256; ++i) {
        // Spreads 0..63 over 0..255, rounding to nearest: 63 gives 255, and 32 gives (8160 + 31) /
        // 63 = 130.
        auto eight = [](int v) { return static_cast<Uint8>((v * 255 + 31) / 63); };
        w.colours[i] = SDL_MapRGB(w.format, eight(palette[i][0]), eight(palette[i][1]), eight(palette[i][2]));
    }
    w.coloursBuilt = true;
}

// A GPU does the smoothing step for free; a software rasterizer (a virtual
// display, a machine without drivers) pays for it in CPU time as much as for
// presenting itself, so there the picture goes in one nearest step.
bool rasterizes_in_software() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w.renderer, &info) != 0) return true;
    const std::string name = info.name ? info.name : "";
    if (name == "software") return true;
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    // The function is looked up at run time, so the program needs no GL library of its own.
    // Without it, or without a string, the renderer passes for hardware.
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* renderer = get ? get(0x1F01) : nullptr;  // GL_RENDERER
    if (!renderer) return false;
    const std::string gl = reinterpret_cast<const char*>(renderer);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software", "SwiftShader"})
        if (gl.find(soft) != std::string::npos) return true;
    return false;
}

Uint32 choose_format() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w.renderer, &info) == 0)
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            const Uint32 f = info.texture_formats[i];
            // upload_picture stores whole Uint32 values, so a format with another pixel size can't
            // be used.
            if (!SDL_ISPIXELFORMAT_FOURCC(f) && !SDL_ISPIXELFORMAT_INDEXED(f) && SDL_BYTESPERPIXEL(f) == 4) return f;
        }
    return SDL_PIXELFORMAT_ARGB8888;
}

// Runs at opening and again after a device reset, when the old textures are lost. sharp is left to
// draw_picture, which makes it at the size then needed.
void make_textures() {
    if (w.picture) SDL_DestroyTexture(w.picture);
    if (w.sharp) SDL_DestroyTexture(w.sharp);
    w.sharp = nullptr;
    w.sharpW = w.sharpH = 0;
    w.picture = SDL_CreateTexture(w.renderer, w.pixelFormat, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
    if (!w.picture) fatal("Cannot draw in the window", SDL_GetError());
    SDL_SetTextureBlendMode(w.picture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(w.picture, SDL_ScaleModeNearest);
    w.dirty = true;
}

void upload_picture() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.picture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < kScreenH; ++y) {
        // Rows are stepped by the pitch SDL reports, which may be wider than 320 pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        const std::uint8_t* src = machine.screen[y];
        for (int x = 0; x < kScreenW; ++x) row[x] = w.colours[src[x]];
    }
    SDL_UnlockTexture(w.picture);
}

void draw_picture() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(w.renderer, &outW, &outH);
    const PictureRect rect = fit_picture(outW, outH, w.options.squarePixels);
    const PictureRect sharp = sharp_size(rect);
    const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    const bool exact = sharp.w == rect.w && sharp.h == rect.h;
    if (!exact && w.smoothing && (sharp.w != w.sharpW || sharp.h != w.sharpH)) {
        if (w.sharp) SDL_DestroyTexture(w.sharp);
        w.sharp = SDL_CreateTexture(w.renderer, w.pixelFormat, SDL_TEXTUREACCESS_TARGET, sharp.w, sharp.h);
        // A failed creation leaves 0 here, so drawing falls back to one step and tries again next
        // time.
        w.sharpW = w.sharp ? sharp.w : 0;
        w.sharpH = w.sharp ? sharp.h : 0;
        if (w.sharp) {
            SDL_SetTextureBlendMode(w.sharp, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(w.sharp, SDL_ScaleModeLinear);
        }
    }
    // sharp is used only at the exact size wanted now; one left from another window size does not
    // pass.
    const bool twoSteps = !exact && w.sharp && w.sharpW == sharp.w && w.sharpH == sharp.h;
    if (twoSteps) {
        SDL_SetRenderTarget(w.renderer, w.sharp);
        SDL_RenderCopy(w.renderer, w.picture, nullptr, nullptr);
        SDL_SetRenderTarget(w.renderer, nullptr);
    }
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, twoSteps ? w.sharp : w.picture, nullptr, &target);
    SDL_RenderPresent(w.renderer);
}

// Presents when the screen or the palette changed, or the window needs it.
void present(bool force = false) {
    // Nothing is drawn or marked as seen while the window is hidden, so the first present after it
    // appears finds the work still to do.
    if (!w.shown) return;
    const bool textMode = !machine.graphicsMode;
    const bool paletteChanged =
        !w.coloursBuilt || textMode != w.textModeSeen || (!textMode && w.paletteSeen != machine.paletteVersion);
    if (!force && !w.dirty && !paletteChanged && w.screenSeen == machine.screenVersion) return;
    if (paletteChanged) build_colours();
    upload_picture();
    draw_picture();
    // Recorded after drawing, so the next call compares against what the window really got.
    w.textModeSeen = textMode;
    w.paletteSeen = machine.paletteVersion;
    w.screenSeen = machine.screenVersion;
    w.dirty = false;
    w.lastPresent = seconds();
}

void show_when_graphics() {
    // Needs graphics mode, so a run still in text mode opens no empty window on the desktop. After
    // the first showing it returns at once.
    if (w.shown || !w.window || !machine.graphicsMode) return;
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
    w.shown = true;
    w.dirty = true;
}

void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w.dirty = true;
}

// ---------------------------------------------------------------- keys

void offer(Key key) {
    // Set even when the keyboard is ignored, so a key still cuts waits short though the game never
    // receives it.
    w.keyWentDown = true;
    if (w.options.ignoreKeyboard) return;
    // Before the first frame, and inside a wait for a key, the machine gets the key at once.
    // During play it waits in pending, so the game sees new keys at the start of a frame and not
    // midway.
    if (!w.playing || w.immediate > 0) push_key(key);
    else if (w.pending.size() < kPendingMax) w.pending.push_back(key);
}

// Sends the key once now and registers it for repeats, which pump later sends through offer too.
// The id must be the one its release will carry.
void press(int id, Key key) {
    offer(key);
    w.typematic.press(id, key, seconds());
}

// Hands the waiting keys over in the order they arrived.
void flush_pending() {
    while (!w.pending.empty()) {
        push_key(w.pending.front());
        w.pending.pop_front();
    }
}

// A zero character followed by the scan code, the form in which read_key reports extended keys.
constexpr Key extended(char scan) { return Key{0, scan}; }

// Keys that give no text: the arrows and the other extended keys, and the
// control characters.
bool special_key(SDL_Keycode sym, Uint16 mod, Key& key) {
    const bool numLock = mod & KMOD_NUM;
    switch (sym) {
        case SDLK_UP: key = extended(kScanUp); return true;
        case SDLK_DOWN: key = extended(kScanDown); return true;
        case SDLK_LEFT: key = extended(kScanLeft); return true;
        case SDLK_RIGHT: key = extended(kScanRight); return true;
        case SDLK_HOME: key = extended('G'); return true;
        case SDLK_END: key = extended('O'); return true;
        case SDLK_PAGEUP: key = extended('I'); return true;
        case SDLK_PAGEDOWN: key = extended('Q'); return true;
        case SDLK_INSERT: key = extended('R'); return true;
        case SDLK_DELETE: key = extended('S'); return true;
        case SDLK_ESCAPE: key = Key{27, 0}; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: key = Key{13, 0}; return true;
        case SDLK_BACKSPACE: key = Key{8, 0}; return true;
        case SDLK_TAB: key = Key{9, 0}; return true;
        default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        // The scan codes of F1 to F10 follow each other from ';' (59), so F3 is '=' (61).
        key = extended(static_cast<char>(';' + (sym - SDLK_F1)));
        return true;
    }
    // With Num Lock off the keypad acts as arrows and editing keys. With it on, its digits fall
    // through to fallback_char.
    if (!numLock) {
        switch (sym) {
            case SDLK_KP_8: key = extended(kScanUp); return true;
            case SDLK_KP_2: key = extended(kScanDown); return true;
            case SDLK_KP_4: key = extended(kScanLeft); return true;
            case SDLK_KP_6: key = extended(kScanRight); return true;
            case SDLK_KP_7: key = extended('G'); return true;
            case SDLK_KP_1: key = extended('O'); return true;
            case SDLK_KP_9: key = extended('I'); return true;
            case SDLK_KP_3: key = extended('Q'); return true;
            case SDLK_KP_0: key = extended('R'); return true;
            case SDLK_KP_PERIOD: key = extended('S'); return true;
            default: break;
        }
    }
    return false;
}

// The character a printable key gives when no text event names it.
bool fallback_char(SDL_Keycode sym, Uint16 mod, char& ch) {
    // SDL numbers keypad 1 to 9 in a row and puts 0 after the 9, so 0 needs a case of its own.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) sym = '1' + (sym - SDLK_KP_1);
    else if (sym == SDLK_KP_0) sym = '0';
    if (sym < 32 || sym > 126) return false;
    ch = static_cast<char>(sym);
    if (ch >= 'a' && ch <= 'z') {
        // Ctrl turns a letter into its control character, so Ctrl+C gives 3, and wins over Shift.
        // Shift and Caps Lock cancel each other out.
        if (mod & KMOD_CTRL) ch = static_cast<char>(ch - 'a' + 1);
        else if (((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0)) ch = static_cast<char>(ch - 'a' + 'A');
    }
    return true;
}

void finish_text() {
    // Settles a printable key whose text event has not come, by sending the fallback character. It
    // runs before the next key-down, at the key's own release and at the end of a pump, so no key
    // is lost or overtaken.
    if (w.textKey >= 0) press(w.textKey, w.textFallback);
    w.textKey = -1;
}

bool pad_key(int button, Key& key) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_A: key = extended(kScanUp); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = extended(kScanDown); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = extended(kScanLeft); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = extended(kScanRight); return true;
        case SDL_CONTROLLER_BUTTON_BACK: key = Key{27, 0}; return true;
        case SDL_CONTROLLER_BUTTON_START: key = Key{13, 0}; return true;
        // Other buttons give no key, and the caller then starts no repeat.
        default: return false;
    }
}

// The left stick as four arrow keys, with hysteresis so a resting stick
// near the threshold does not chatter.
void stick_moved(SDL_JoystickID pad, int axis, Sint16 value) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    // A pad seen for the first time gets a centred stick here.
    Stick& stick = w.sticks[pad];
    int& state = axis == SDL_CONTROLLER_AXIS_LEFTX ? stick.x : stick.y;
    int next = state;
    // It takes more than 16000 to engage and less than 10000 to let go. A stick going 17000,
    // 12000, 9000 is on, still on, then off.
    if (value > 16000) next = 1;
    else if (value < -16000) next = -1;
    else if (std::abs(value) < 10000) next = 0;
    if (next == state) return;
    // The old direction is released first, under the id it was pressed with, so a stick flung from
    // left to right stops repeating left before right begins.
    if (state != 0) w.typematic.release(pad_id(pad, kStickCode + axis * 2 + (state > 0)));
    state = next;
    if (next == 0) return;
    const bool x = axis == SDL_CONTROLLER_AXIS_LEFTX;
    const Key key = extended(x ? (next > 0 ? kScanRight : kScanLeft) : (next > 0 ? kScanDown : kScanUp));
    press(pad_id(pad, kStickCode + axis * 2 + (next > 0)), key);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        // Closing just sets a flag; pump acts on it once the waiting events are handled.
        case SDL_QUIT: w.quit = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: w.quit = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: w.focused = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    w.focused = false;
                    w.typematic.release_all();  // its key-up will go elsewhere
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED: w.dirty = true; break;
                default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            // The contents of sharp are gone though the texture remains, and a size of 0 makes
            // draw_picture build it again.
            w.sharpW = w.sharpH = 0;
            w.dirty = true;
            break;
        case SDL_RENDER_DEVICE_RESET: make_textures(); break;
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;  // the host makes its own repeats
            // An earlier key still waiting for its text goes out first, so the order of typing is
            // kept.
            finish_text();
            const SDL_Keysym& k = e.key.keysym;
            // Alt+Enter belongs to the window and never reaches the game.
            if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
                toggle_fullscreen();
                break;
            }
            Key key;
            char ch = 0;
            if (special_key(k.sym, k.mod, key)) press(k.scancode, key);
            else if (fallback_char(k.sym, k.mod, ch)) {
                // A printable key is held back until its text event, which knows the keyboard
                // layout; the fallback covers combinations such as Ctrl with a letter that give no
                // text.
                w.textKey = k.scancode;
                w.textFallback = Key{ch, 0};
            }
            break;
        }
        case SDL_TEXTINPUT: {
            const unsigned char c = static_cast<unsigned char>(e.text.text[0]);
            // Accepts one printable ASCII character. Longer UTF-8 sequences begin above 126 and
            // are refused, and clearing textKey stops the fallback from standing in for them.
            if (c < 32 || c > 126 || e.text.text[1] != 0) {
                w.textKey = -1;  // a character the PC keyboard would not give
                break;
            }
            // With its key known the character can repeat until the release. Text without a key,
            // as from an input method, is sent once, since no key-up would end its repeat.
            if (w.textKey >= 0) press(w.textKey, Key{static_cast<char>(c), 0});
            else offer(Key{static_cast<char>(c), 0});
            w.textKey = -1;
            break;
        }
        case SDL_KEYUP:
            // A quick tap can end before its text was handled; the press has to go in before the
            // release, or the repeat would start after the key is up.
            if (w.textKey == e.key.keysym.scancode) finish_text();
            w.typematic.release(e.key.keysym.scancode);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // On arrival "which" is a device index, but on removal it is an instance id, so the
            // map is filled under the id asked from the pad itself.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                w.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = w.pads.find(e.cdevice.which);
            if (it != w.pads.end()) {
                SDL_GameControllerClose(it->second);
                w.pads.erase(it);
            }
            w.sticks.erase(e.cdevice.which);
            // A key held on the vanished pad will get no release event. Its ids span 100 from
            // pad_id(pad, 0), so a held id in that range ends the repeat.
            if (w.typematic.held >= pad_id(e.cdevice.which, 0) && w.typematic.held < pad_id(e.cdevice.which, 100))
                w.typematic.release_all();
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            Key key;
            if (pad_key(e.cbutton.button, key)) press(pad_id(e.cbutton.which, e.cbutton.button), key);
            break;
        }
        case SDL_CONTROLLERBUTTONUP: w.typematic.release(pad_id(e.cbutton.which, e.cbutton.button)); break;
        case SDL_CONTROLLERAXISMOTION: stick_moved(e.caxis.which, e.caxis.axis, e.caxis.value); break;
        default: break;
    }
}

[[noreturn]] void window_closed() {
    // Leaves by exception through whatever wait or frame the game is in, up to main, so callers
    // with something to restore must catch and rethrow.
    silence_now();
    throw ProgramExit{0};
}

// Takes every waiting event, then the key repeats that fell due.
void pump() {
    // Gathers the events once and then takes them in batches of 32 until none are left.
    SDL_PumpEvents();
    SDL_Event events[32];
    int got;
    while ((got = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        for (int i = 0; i < got; ++i) handle(events[i]);
    finish_text();
    // Comes after the events, so a release that has just arrived stops its repeat first.
    w.typematic.repeat_until(seconds(), offer);
    w.lastPump = seconds();
    if (w.quit && !w.inFatalWait) window_closed();
}

// Keeps the window alive inside a wait: events, and the picture when it
// changed, at most once a frame.
void service() {
    // The window is shown before the events are taken, and the picture comes last, so it includes
    // what they changed.
    show_when_graphics();
    pump();
    if (w.dirty || seconds() - w.lastPresent >= w.pacer.period) present();
}

// Sleeps until an event comes, `t` passes, or a key repeat falls due.
void wait_event_until(double t) {
    const double until = std::min(t, w.typematic.next_due());
    const double left = until - seconds();
    if (left <= 0) return;
    // Rounded up to whole milliseconds, so 0.4 ms waits 1 and does not spin; at most 50, after
    // which the caller's loop looks again. With a null event SDL leaves the event queued for pump.
    SDL_WaitEventTimeout(nullptr, std::clamp(static_cast<int>(std::ceil(left * 1000)), 1, 50));
}

// ---------------------------------------------------------------- host

double h_now() { return now_ticks(); }

void h_wait_until(double ticks) {
    const double target = ticks * kToneTickSeconds;
    for (;;) {
        const double t = seconds();
        if (t >= target) return;
        // Events are served about every 4 ms while waiting; pump sets lastPump, from which the
        // next short sleep is measured. Keys do not end this wait.
        if (t - w.lastPump >= kPumpEvery) service();
        sleep_until(std::min(target, w.lastPump + kPumpEvery));
    }
}

void h_tone_queued(int16 frequency, int ticks, double start) {
    // There is no synth when the sound is muted or failed to open.
    if (w.synth) w.synth->queue(frequency, ticks, start);
}

void h_silence() { silence_now(); }

void h_wait_key_down(double s) {
    // Keys that came before the wait go to the machine first and do not end it, as keyWentDown is
    // cleared after them.
    flush_pending();
    ++w.immediate;
    w.keyWentDown = false;
    const double end = seconds() + s;
    try {
        for (;;) {
            // Events are served before the time is tested, so even a wait of 0 seconds takes in
            // waiting keys once.
            service();
            if (w.keyWentDown || seconds() >= end) break;
            wait_event_until(end);
        }
    } catch (...) {
        // Closing the window throws from inside service. Without this step the count would stay
        // raised and keys would skip the queue from then on.
        --w.immediate;
        throw;
    }
    --w.immediate;
}

void h_level_loaded() { service(); }

void h_title_shown() {
    show_when_graphics();
    // Forced, so the title is on screen even if nothing seems to have changed since the last
    // present.
    present(true);
    pump();
}

void hold_while_unfocused() {
    silence_now();
    while (!w.focused) {
        // Wakes at least every tenth of a second to see whether the focus is back; closing the
        // window still ends the program from here.
        wait_event_until(seconds() + 0.1);
        pump();
        present();
    }
    // The last frame lies as far back as the hold lasted, so the pacer starts afresh.
    w.pacer.restart();
}

void h_frame_begin() {
    // From the first frame on, offer queues keys for the next frame.
    if (!w.playing) {
        w.playing = true;
        w.pacer.restart();
    }
    show_when_graphics();
    if (w.options.pauseUnfocused && !w.focused) hold_while_unfocused();
    const double deadline = w.pacer.deadline(seconds());
    // Sleeps before taking events, so keys pressed during the sleep still count for this frame.
    if (deadline > seconds()) sleep_until(deadline);
    pump();
    // The pump may just have brought the loss of focus, so it is tested again before the frame
    // starts.
    if (w.options.pauseUnfocused && !w.focused) hold_while_unfocused();
    w.pacer.begin(seconds());
    if (!w.frameLog.empty()) w.frameStarts.push_back(seconds());
    // Comes last: the game reads in this frame whatever arrived up to now.
    flush_pending();
}

void h_frame_end() {
    show_when_graphics();
    present();
}

void h_program_ending() {}

void wait_terminal_key() {
    // With input from a file or a pipe there is no one to press a key, so it returns at once.
    if (!::isatty(STDIN_FILENO)) return;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    // Without ICANON a single key arrives with no Enter after it, and without ECHO it is not
    // printed. Signals stay on, so Ctrl+C still works.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // One byte is enough to return, with no time limit. The saved settings are put back
    // afterwards, or the shell would inherit the raw mode.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char c;
    [[maybe_unused]] const auto got = ::read(STDIN_FILENO, &c, 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

int initial_scale() {
    // A scale asked for is taken as it is, without a look at the screen's size.
    if (w.options.scale > 0) return w.options.scale;
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int pictureH = w.options.squarePixels ? 200 : 240;
    const int byWidth = (usable.w - 16) / 320;
    const int byHeight = (usable.h - 48) / pictureH;  // room for the title bar
    // On 1366x768 the width allows 1350 / 320 = 4 and the height 720 / 240 = 3, so the scale is 3;
    // it never falls below 1.
    return std::max(1, std::min(byWidth, byHeight));
}

}  // namespace

void use_sdl_host(const WindowOptions& options) {
    // An earlier window has to be closed before w is overwritten, or its handles would be lost.
    sdl_host_shutdown();
    // A log set before the window opens survives the reset, and open_audio passes it to the new
    // synth.
    std::vector<SynthStamp>* log = w.stampLog;
    const std::size_t capacity = w.stampCapacity;
    w = WindowHost{};
    w.options = options;
    w.stampLog = log;
    w.stampCapacity = capacity;
    w.pacer = FramePacer(options.fps > 0 ? options.fps : 70);
    if (const char* log = std::getenv("ZD_FRAME_LOG"); log && *log) {
        w.frameLog = log;
        // Room for 1048576 frames, over four hours at 70 a second, so the list does not have to
        // grow during play.
        w.frameStarts.reserve(1 << 20);
    }

    // Nothing to open a window on: say so once, before the display
    // libraries get a chance to print their own complaints.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // A driver named through the hint needs neither display variable, and may be one that shows
    // nothing.
    const bool named = asked && *asked;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!named && !(x11 && *x11) && !(wayland && *wayland))
        fatal("No display for the window", "neither DISPLAY nor WAYLAND_DISPLAY is set");
    // A fullscreen window stays up when the focus goes to another screen.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // the frame loop paces itself
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // Copied before SDL_Quit, which may clear the text.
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
    // From here on sdl_host_shutdown does the cleaning up; the failures above call SDL_Quit
    // themselves.
    w.started = true;
    // The result is not checked: without controller support the game still has the keyboard.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    const int scale = initial_scale();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                (options.squarePixels ? 200 : 240) * scale, flags);
    if (!w.window) {
        const std::string why = SDL_GetError();
        sdl_host_shutdown();
        fatal("Cannot open the window", why);
    }
    SDL_SetWindowMinimumSize(w.window, 320, options.squarePixels ? 200 : 240);
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (!w.renderer) {
        const std::string why = SDL_GetError();
        sdl_host_shutdown();
        fatal("Cannot draw in the window", why);
    }
    w.smoothing = SDL_RenderTargetSupported(w.renderer) && !rasterizes_in_software();
    w.pixelFormat = choose_format();
    w.format = SDL_AllocFormat(w.pixelFormat);
    make_textures();
    // handle relies on text events for the characters of printable keys.
    SDL_StartTextInput();

    open_audio();
    // Installed last, when window and sound are ready for calls. The entries go by position and
    // must follow the order of Host's fields.
    host = Host{h_now,          h_wait_until,  h_tone_queued, h_silence,   h_wait_key_down,
                h_level_loaded, h_title_shown, h_frame_begin, h_frame_end, h_program_ending};
}

// Prints to stderr in each case, then waits for a key where the player is looking: in the terminal
// while no graphics are up, otherwise in the window over the machine's screen.
void sdl_host_report_fatal(const FatalError& error) {
    std::fprintf(stderr, "%s\n%s\n", error.message, kHitAnyKey);
    if (!error.detail.empty()) std::fprintf(stderr, "(%s)\n", error.detail.c_str());
    std::fflush(stderr);
    if (!w.started || !w.window || !machine.graphicsMode) {
        wait_terminal_key();
        return;
    }
    silence_now();
    show_when_graphics();
    int colour = visible_colour(machine.palette);
    if (colour < 0) {  // nothing shows on entry 0: make 15 white
        colour = 15;
        for (int c = 0; c < 3; ++c) machine.palette[15][c] = 63;
        // Tells present that the palette changed, so the colours are built again with the new
        // white.
        ++machine.paletteVersion;
    }
    std::string line = error.message;
    if (!error.detail.empty()) line += " (" + error.detail + ")";
    const int row = draw_text_lines(line.c_str(), 2, static_cast<std::uint8_t>(colour));
    draw_text_lines(kHitAnyKey, row, static_cast<std::uint8_t>(colour));

    // Closing the window now ends the loop below through w.quit and does not throw.
    w.inFatalWait = true;
    ++w.immediate;
    // Otherwise a key held during the failure would go on repeating and dismiss the message
    // unread.
    w.typematic.release_all();
    // A second failure while showing the first, such as a texture that can't be made, just ends
    // the wait.
    try {
        pump();  // keys already on their way do not count
        w.keyWentDown = false;
        present(true);
        while (!w.keyWentDown && !w.quit) {
            wait_event_until(seconds() + 0.05);
            pump();
            present();
        }
    } catch (...) {
    }
    --w.immediate;
    w.inFatalWait = false;
}

void sdl_host_shutdown() {
    // One time a line, in seconds. The name is cleared afterwards, so a second shutdown does not
    // write the file again.
    if (!w.frameLog.empty()) {
        if (std::FILE* f = std::fopen(w.frameLog.c_str(), "w")) {
            for (const double t : w.frameStarts) std::fprintf(f, "%.6f\n", t);
            std::fclose(f);
        }
        w.frameLog.clear();
        w.frameStarts.clear();
    }
    // Closing the device ends the callbacks, which must happen before the synth they use is
    // deleted.
    if (w.audio) {
        SDL_CloseAudioDevice(w.audio);
        w.audio = 0;
    }
    delete w.synth;
    w.synth = nullptr;
    // The pads are closed while SDL is still running, before the SDL_Quit below.
    for (auto& [id, pad] : w.pads) SDL_GameControllerClose(pad);
    w.pads.clear();
    if (w.sharp) SDL_DestroyTexture(w.sharp);
    if (w.picture) SDL_DestroyTexture(w.picture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    if (w.format) SDL_FreeFormat(w.format);
    // Cleared so that another call, as use_sdl_host makes at its start, finds nothing left to
    // free.
    w.sharp = w.picture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
    w.format = nullptr;
    w.shown = false;
    if (w.started) SDL_Quit();
    w.started = false;
}

void sdl_host_log_audio(std::vector<SynthStamp>* log, std::size_t capacity) {
    // The lock keeps the callback out while the synth's log is swapped. The values are kept in w
    // as well, for a synth opened later.
    if (w.audio) SDL_LockAudioDevice(w.audio);
    w.stampLog = log;
    w.stampCapacity = capacity;
    if (w.synth) w.synth->log_stamps(log, capacity);
    if (w.audio) SDL_UnlockAudioDevice(w.audio);
}

// 0 stands for no open sound device.
int sdl_host_audio_rate() { return w.audio ? w.audioRate : 0; }
