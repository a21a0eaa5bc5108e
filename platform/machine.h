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

// Whoever watches a run besides the host: a replay feeding keys, a
// recording, a trace. Set before the run starts; any entry may be empty.
// Each mark reaches the host first, then the observer.
struct Observers {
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
};
extern Observers observers;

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
