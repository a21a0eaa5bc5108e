// The machine model behind platform.h, written once for every host: the
// screen, palette, key buffer, tone queue, files and random source. Hosts and
// tests may look at it and reset it with `machine = {}`. Where the files
// come from is game_files.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/game_files.h"
#include "platform/platform.h"

constexpr int kKeyBufferSize = 15;        // the PC's keyboard buffer
constexpr double kToneTickSeconds = 2048.0 / 1193180.0;
constexpr double kSystemTickSeconds = 65536.0 / 1193180.0;
constexpr std::uint32_t kRandomStart = 327680;

// One key as the keyboard buffer holds it: a character, or 0 and a scan code.
struct Key {
    char code = 0;
    char scan = 0;
};


struct Tone {
    int16 frequency = 0;
    int ticks = 0;
    double start = 0;  // on the tone clock, in ticks
};

struct Machine {
    std::uint8_t screen[kScreenH][kScreenW] = {};
    std::uint8_t palette[256][3] = {};
    // Bumped on every change so a host presents only when something changed.
    std::uint32_t screenVersion = 0;
    std::uint32_t paletteVersion = 0;
    bool graphicsMode = false;
    std::uint8_t textColour = 7;

    Key keys[kKeyBufferSize] = {};
    int keyHead = 0;
    int keyCount = 0;

    Tone tones[4] = {};  // tones[0] sounds first; never more than three held
    int toneCount = 0;

    TextFile files[3] = {};  // numbers 1 and 2
    std::uint32_t randomState = kRandomStart;
};

extern Machine machine;

// Host side of the keyboard: false when the buffer is full and the key is lost.
bool push_key(Key key);
int keys_waiting();

// One who watches a run besides the host; any entry may be empty.
struct Observer {
    void (*level_loaded)() = nullptr;
    void (*title_shown)() = nullptr;
    void (*frame_begin)() = nullptr;
    void (*frame_end)() = nullptr;
    void (*program_ending)() = nullptr;
    // Every key offered to the buffer, kept or lost.
    void (*key_offered)(Key key) = nullptr;
    // read_key is about to look at the buffer, so a replay can time keys
    // by the game's polls.
    void (*key_read)() = nullptr;
    void (*tone_queued)(int16 frequency, int ticks) = nullptr;
    // Over and over while the game waits for a key (the closing text's
    // wait), from the host: see mark_key_wait.
    void (*key_wait)() = nullptr;
};

// Who watches a run, in the order every mark reaches them once the host
// has seen it. Those that change the run come first: a maker's start moves
// the player as the level is loaded; the player's features pause the frame
// there, or move the run to another point with a load or a rewind, which
// those after them then take as theirs. The timeline notes each key
// offered, before the session counts the frame and feeds its script's
// keys; the session then writes what the run came to (trace, tone log,
// screens). A probe (a test's, a tool's, the level watch's) sees all last.
enum class Watcher { Start, Player, Timeline, Session, Probe };
constexpr int kWatchers = 5;

struct Observers {
    Observer in[kWatchers] = {};
    // What a mark calls: each entry's watchers that have one, in order,
    // packed to the front, so a mark goes only through those it reaches.
    Observer calls[kWatchers] = {};
    // While set, the marks go to these calls instead: a timeline played
    // again, which only some of the watchers see.
    const Observer* instead = nullptr;
    // Set by go_on_between_frames until the next frame's start.
    void (*goOn)() = nullptr;

    const Observer& operator[](Watcher w) const { return in[static_cast<int>(w)]; }
    // Puts `o` in w's place; an empty Observer leaves it.
    void watch(Watcher w, const Observer& o);
};
// Set before the run starts, each watcher its own place.
extern Observers observers;

inline const Observer* watchers_called() { return observers.instead ? observers.instead : observers.calls; }

// Each watcher's `entry` in their order. Out of the way of a mark nobody
// watches, which costs one test.
template <auto entry, typename... Args>
[[gnu::noinline]] void tell_each_watcher(const Observer* calls, Args... args) {
    for (int i = 0; i < kWatchers && calls[i].*entry; ++i) (calls[i].*entry)(args...);
}
template <auto entry, typename... Args>
inline void tell_watchers(Args... args) {
    const Observer* calls = watchers_called();
    if (calls[0].*entry) tell_each_watcher<entry>(calls, args...);
}

// A watcher sends the run on from another point between frames while the
// game waits for a key: a load on the title, a rewind out of the closing
// text. The game leaves the wait its own way: a key ends the title (the
// watcher gives one), the closing text's wait ends (mark_key_wait says
// so), and its end_program then ends the game but not the run
// (RunGoesOn). At the next frame's start, before the host and the
// observers see it, `restore` brings the point back.
void go_on_between_frames(void (*restore)());
bool going_on();
// Hosts call this over and over while the game waits for a key, so the
// watchers can act meanwhile (the player's help, load and rewind). False
// when the wait is to end: the run goes on from another point.
bool mark_key_wait();

// Tones still held at the tone clock's time `now` (finished ones dropped).
void retire_tones(double now);

// The prompt after a fatal error's message.
constexpr const char* kHitAnyKey = "Hit any key to return to system";
// The fatal error report on stderr: the message, then the prompt, then
// where it happened.
void report_fatal_to_stderr(const FatalError& error);

// A 6-bit palette component on a display of 8 bits, nearest.
constexpr std::uint8_t eight_bits(int component) { return static_cast<std::uint8_t>((component * 255 + 31) / 63); }

// The standard VGA 256-colour default palette, 6-bit components.
extern const std::uint8_t kVgaDefaultPalette[256][3];
// The IBM PC 8x8 font, code page 437, one byte per row, bit 7 leftmost.
extern const std::uint8_t kFont8x8[256][8];
