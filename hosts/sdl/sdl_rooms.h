// The SDL host's own header, shared by its rooms and nothing else: video
// (the window, scaling, presenting), audio (the device and the hand-off to
// the synthesizer) and input (keys, their repeat, gamepads). The host part
// (sdl_host.cpp) joins them into the platform's host table.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/common/tone_synth.h"
#include "hosts/common/window_logic.h"

namespace sdlhost {

using Clock = std::chrono::steady_clock;

// The picture in blocks of 8x8 pixels, the text cells: a bit for each of
// the 40 block columns, a word for each of the 25 block rows.
constexpr int kBlockCols = kScreenW / 8, kBlockRows = kScreenH / 8;
using Blocks = std::array<std::uint64_t, kBlockRows>;

struct Video {
    SDL_Window* window = nullptr;
    // Two ways to the screen: the window's own surface, where only the
    // rectangles that changed are scaled and sent (a back end with a cheap
    // one, as X11's shared memory), or a renderer and a texture of the picture.
    bool useSurface = false;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;  // 320x200 in the renderer's own format
    SDL_Texture* sharp = nullptr;    // the picture at whole multiples
    int sharpW = 0, sharpH = 0;
    bool smoothing = false;  // the two-step picture: sharp, then the fraction smoothed
    Uint32 pixelFormat = SDL_PIXELFORMAT_ARGB8888;  // of the colours below
    SDL_PixelFormat* format = nullptr;
    Uint32 colours[256] = {};
    Uint32 dim[256] = {};  // the same darkened, under the overlay's boxes
    Uint32 white = 0;
    bool shown = false;
    bool coloursBuilt = false;
    bool textModeSeen = true;
    std::uint32_t screenSeen = 0, paletteSeen = 0, overlaySeen = 0;
    bool dirty = true;  // exposed, resized, or textures lost: the whole picture again
    double lastPresent = -1;
    bool ownFullscreen = false;  // fullscreen done by the host itself: no window manager
    SDL_Rect windowed{};         // where the window was before that
    // Nobody can see the window: nothing is drawn until it shows again.
    bool hidden = false, minimized = false, obscured = false;
    bool watchingVisibility = false;  // the X server tells when it is covered
    bool eventsWake = false;          // SDL can sleep until an event comes

    std::vector<std::uint8_t> seen;  // the screen as last presented
    std::vector<Uint32> composed;    // the picture with the overlay, in window colours
    std::vector<std::uint8_t> layer; // the overlay at picture size: 0 none, 1 box, 2 text
    Blocks layerBlocks{};
    bool cornerInPicture = false;  // no room beside the picture: the corner is in the layer
    int outW = 0, outH = 0;        // the drawable at the last whole picture
    PictureRect placed{};
    int columnAt[kScreenW + 1] = {};  // where each picture column and row starts in the window
    int rowAt[kScreenH + 1] = {};
    SDL_Rect cornerBox{};  // the corner text beside the picture, as last drawn
};

struct Audio {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec format{};  // what the device gave, to open it the same again
    bool resting = false;   // closed while nobody sees the window and all is quiet
    double quietFrom = 0;   // tone clock: when the last tone queued ends
    ToneSynth* synth = nullptr;
    int rate = 0;
    std::vector<float> scratch;
    std::vector<SynthStamp>* stampLog = nullptr;
    std::size_t stampCapacity = 0;
};

struct Stick {
    int x = 0, y = 0;  // -1, 0, +1 with hysteresis
};

struct Input {
    Typematic typematic;
    std::deque<Key> pending;  // keys that arrived while a frame ran
    bool playing = false;     // the first frame has begun
    int immediate = 0;        // inside a wait that takes keys at once
    bool keyWentDown = false;
    int textKey = -1;  // a printable key down, its character still to come
    Key textFallback;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    std::map<SDL_JoystickID, Stick> sticks;
};

// What the host shows over the game's picture (paused, messages, help, the
// key setup) and beside it (the timer). Never part of the machine's screen,
// so the headless run and every recording stay as they are.
struct OverlayLine {
    std::string text;      // code page 437, in the game's 8x8 font
    int col = 0, row = 0;  // the text cell of the picture's 40x25 grid where it starts
};

struct Overlay {
    std::vector<OverlayLine> lines;  // over the picture, each on a dark box
    std::string corner;              // in a corner of the window outside the picture
    std::uint32_t version = 0;       // bumped on every change, so the window presents again
};

struct WindowHost {
    WindowOptions options;
    Clock::time_point start = Clock::now();
    bool started = false;
    Video video;
    Audio sound;
    Input input;
    Overlay overlay;
    bool focused = true;
    bool quit = false;
    bool inFatalWait = false;
    double lastPump = -1;
    FramePacer pacer{70};
    // The game's clock, in tone ticks, where it was let run ahead of the
    // real one; the real clock takes over once it passes.
    double gameAhead = 0;
};

extern WindowHost w;

double seconds();
double now_ticks();
// Precise sleeps: the tone queue holds about two ticks (3.4 ms), so a wait
// must not overshoot by a millisecond as SDL_Delay can.
void sleep_until(double t);

// Video.
void open_video();  // throws FatalError
void close_video();
void present(bool force = false);
void show_when_graphics();
bool seen_by_someone();  // not hidden, minimized or covered
void toggle_fullscreen();
void make_textures();

// Audio.
void open_audio();
void close_audio();
void silence_now();
// Nobody sees the window and no tone has sounded for kAudioRestAfter: the
// device closes, so neither its thread nor the system's sound wakes for
// silence. The next tone, or the window seen again, opens it again.
constexpr double kAudioRestAfter = 2.0;  // seconds
void rest_audio_if_idle(double nowTicks);
void wake_audio();
void note_tone(double endTicks);

// Input.
void offer(Key key);
void flush_pending();
void finish_text();
void close_pads();
// Takes every waiting event, then the key repeats that fell due.
void pump();
void take_events();  // the same for events SDL already gathered
// Sleeps until an event comes, `t` passes, or a key repeat falls due, for
// at most `longest` seconds. SDL gathers the events as it waits: take_events
// has them.
void wait_event_until(double t, double longest = 0.05);

}  // namespace sdlhost
