/*
 * Carries out the game's drawing, sound, keyboard, timing and random calls on the one shared
 * `machine`. Drawing stores colour numbers in `screen` and bumps `screenVersion`, which tells a
 * host there is something new to present. Keys wait in a ring that push_key fills and read_key
 * empties; tones wait in a short list that play_tone fills and retire_tones trims from the front.
 * Time itself belongs to the host, so waits and clock readings go through `host`. Errors and the
 * program's end both leave by a throw.
 */
#include "platform/machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host.h"

Machine machine;

void fatal(const char* message, std::string detail) {
    throw FatalError{message, std::move(detail)};
}

// Where it lands matters: its two control-word loads across a 64-byte line
// cost several times the rounding itself (the title's start-up half as long
// again), so it starts a line.
#if defined(__GNUC__)
__attribute__((aligned(64)))
#endif
long long round_half_even(long double value) {
    // rint follows the current mode; the program never leaves round-to-nearest.
    // It is nearbyint but for the inexact flag, which nothing reads, and it
    // is one instruction where nearbyint is a call that saves the FPU state.
    return static_cast<long long>(std::rintl(value));
}

// ---------------------------------------------------------------- display

static void screen_changed() { ++machine.screenVersion; }

// The whole palette is replaced, so entries set earlier are lost, and both versions move because a
// host must take the new colours as well as the empty screen.
void set_graphics_mode() {
    std::memset(machine.screen, 0, sizeof machine.screen);
    std::memcpy(machine.palette, kVgaDefaultPalette, sizeof machine.palette);
    machine.graphicsMode = true;
    machine.textColour = 15;
    screen_changed();
    ++machine.paletteVersion;
}

void set_text_colour(int16 colour) {
    if (colour < 0 || colour > 255) fatal("Illegal function call", "text colour " + std::to_string(colour));
    machine.textColour = static_cast<std::uint8_t>(colour);
}

void set_palette_entry(int16 index, int32 packed) {
    // -1 means leave the entry alone; it has to be caught here because the range check below would
    // refuse it as negative.
    if (packed == -1) return;
    // Red is in the low byte, then green, then blue, each 0 to 63: 4128784 is 63 * 65536 + 16, so
    // red 16, green 0, blue 63.
    const int32 red = packed & 0xFF, green = (packed >> 8) & 0xFF, blue = (packed >> 16) & 0xFF;
    if (packed < 0 || (packed >> 24) != 0 || red > 63 || green > 63 || blue > 63)
        fatal("Illegal function call", "palette value " + std::to_string(packed));
    // The index wraps instead of failing: 256 reaches entry 0.
    std::uint8_t* entry = machine.palette[index & 0xFF];
    entry[0] = static_cast<std::uint8_t>(red);
    entry[1] = static_cast<std::uint8_t>(green);
    entry[2] = static_cast<std::uint8_t>(blue);
    ++machine.paletteVersion;
}

void clear_screen() {
    std::memset(machine.screen, 0, sizeof machine.screen);
    screen_changed();
}

// -1 stands for the current text colour; any other number keeps its low byte, so 256 gives 0.
static std::uint8_t colour_byte(int16 colour) {
    return colour == -1 ? machine.textColour : static_cast<std::uint8_t>(colour & 0xFF);
}

// The window's rows are 21 pixels: a memset or memcpy call for each would
// cost more than its bytes. Eight bytes a store, the last eight overlapping.
static void fill_row(std::uint8_t* row, std::uint8_t c, std::size_t n) {
    // Below 8 bytes the overlapping last store would begin before the row.
    if (n < 8 || n > 64) {
        std::memset(row, c, n);
        return;
    }
    const std::uint64_t eight = 0x0101010101010101ull * c;
    // The strict comparison leaves the end to the last store: 21 bytes take stores at 0 and 8,
    // then one at 13 that covers 13 to 20.
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(row + i, &eight, 8);
    std::memcpy(row + n - 8, &eight, 8);
}

static void copy_row(std::uint8_t* row, const std::uint8_t* from, std::size_t n) {
    if (n < 8 || n > 64) {
        std::memcpy(row, from, n);
        return;
    }
    std::uint64_t eight;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&eight, from + i, 8);
        std::memcpy(row + i, &eight, 8);
    }
    std::memcpy(&eight, from + n - 8, 8);
    std::memcpy(row + n - 8, &eight, 8);
}

// Both corners are included and may come in either order. They are sorted before clipping, since
// the test for an empty result relies on that order. A box wholly off the screen changes nothing,
// not even the version.
static void fill_clipped(int x1, int y1, int x2, int y2, std::uint8_t c) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kScreenW - 1);
    y2 = std::min(y2, kScreenH - 1);
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; ++y) fill_row(&machine.screen[y][x1], c, static_cast<std::size_t>(x2 - x1 + 1));
    screen_changed();
}

void fill_box(int16 x1, int16 y1, int16 x2, int16 y2, int16 colour) {
    fill_clipped(x1, y1, x2, y2, colour_byte(colour));
}

// Each side is clipped as a line of its own, so a side that lies off the screen is not drawn at
// all; clipping the box first would move it to the screen's border.
void draw_box(int16 x1, int16 y1, int16 x2, int16 y2, int16 colour) {
    const std::uint8_t c = colour_byte(colour);
    fill_clipped(x1, y1, x2, y1, c);
    fill_clipped(x1, y2, x2, y2, c);
    fill_clipped(x1, y1, x1, y2, c);
    fill_clipped(x2, y1, x2, y2, c);
}

void set_pixel(int16 x, int16 y, int16 colour) {
    if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return;
    machine.screen[y][x] = static_cast<std::uint8_t>(colour & 0xFF);
    screen_changed();
}

void set_pixels(int16 x, int16 y, const int16* columns, int width, int height) {
    // What lands on the screen; every pixel there is written, a transparent
    // one with what it held, so the loop has no branch to mispredict.
    const int i0 = std::max(0, -x), i1 = std::min(width, kScreenW - x);
    // With y = -3, j0 is 3 and the first row drawn lands on screen row 0. An image wholly outside
    // gives an empty range, so the loops do nothing.
    const int j0 = std::max(0, -y), j1 = std::min(height, kScreenH - y);
    bool changed = false;
    for (int i = i0; i < i1; ++i) {
        // The source is stored column after column: pixel (i, j) is at i * height + j.
        const int16* column = columns + static_cast<std::ptrdiff_t>(i) * height;
        for (int j = j0; j < j1; ++j) {
            const int16 v = column[j];
            std::uint8_t& pixel = machine.screen[y + j][x + i];
            pixel = v > 0 ? static_cast<std::uint8_t>(v & 0xFF) : pixel;
            changed |= v > 0;
        }
    }
    if (changed) screen_changed();
}

int16 get_pixel(int16 x, int16 y) {
    // -1 cannot be mistaken for a colour, as those read back as 0 to 255.
    if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return -1;
    return machine.screen[y][x];
}

void put_image(int16 x, int16 y, const std::uint8_t* block, std::size_t size) {
    if (size < 4) fatal("Illegal function call", "image block too short");
    // The block opens with the width in bits and the height, both low byte first, then holds one
    // byte a pixel, row by row: a first word of 128 means 16 pixels.
    const int width = (block[0] | (block[1] << 8)) / 8;
    const int height = block[2] | (block[3] << 8);
    // Nothing is clipped here, unlike in set_pixels: an image even partly off the screen is fatal.
    // This and the size check come before the first write, so the rows below need no checks.
    if (width == 0 || height == 0 || x < 0 || y < 0 || x + width - 1 >= kScreenW || y + height - 1 >= kScreenH)
        fatal("Illegal function call",
              "image " + std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(x) + "," +
                  std::to_string(y));
    if (4 + static_cast<std::size_t>(width) * height > size)
        fatal("Illegal function call", "image larger than its block");
    const std::uint8_t* pixels = block + 4;
    for (int j = 0; j < height; ++j)
        copy_row(&machine.screen[y + j][x], pixels + static_cast<std::size_t>(j) * width, static_cast<std::size_t>(width));
    screen_changed();
}

void print_char(std::uint8_t ch) {
    const std::uint8_t* glyph = kFont8x8[ch];
    // The character goes to the top left corner, and its unlit pixels are written as 0, covering
    // what was there.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) machine.screen[y][x] = (glyph[y] & (0x80 >> x)) ? machine.textColour : 0;
    screen_changed();
}

// ---------------------------------------------------------------- tones

void retire_tones(double now) {
    // Tones are held in playing order, each starting no earlier than the one before it ends, so
    // the count can stop at the first unfinished one.
    int done = 0;
    while (done < machine.toneCount) {
        const Tone& t = machine.tones[done];
        if (t.start + t.ticks > now) break;
        ++done;
    }
    if (done == 0) return;
    for (int i = done; i < machine.toneCount; ++i) machine.tones[i - done] = machine.tones[i];
    machine.toneCount -= done;
}

void play_tone(int16 frequency, float duration) {
    if (frequency < 37) fatal("Illegal function call", "tone of " + std::to_string(frequency) + " Hz");
    if (duration < 0) fatal("Illegal function call", "negative tone duration");
    // A duration of 0.5 gives 11, then 11 + 5 = 16 ticks, the half rounded down. One that rounds
    // to 0 returns without queueing or waiting.
    const long long count = round_half_even(static_cast<long double>(duration) * 22);
    if (count == 0) return;
    const int ticks = static_cast<int>(count + count / 2);
    // Wait until at most one tone is waiting and the sounding one is nearly done.
    for (;;) {
        const double now = host.now();
        retire_tones(now);
        if (machine.toneCount == 0) break;
        const Tone& sounding = machine.tones[0];
        const double left = sounding.start + sounding.ticks - now;
        const int waiting = machine.toneCount - 1;
        if (waiting <= 1 && left <= 1) break;
        // With more than a tick left, wake one tick before the end; otherwise too many tones are
        // still waiting, so sleep until this one ends and can be retired on the next pass.
        host.wait_until(left > 1 ? now + (left - 1) : sounding.start + sounding.ticks);
    }
    const double now = host.now();
    double start = now;
    if (machine.toneCount > 0) {
        const Tone& last = machine.tones[machine.toneCount - 1];
        // Follow the last tone without a gap, or start now if its end has already passed.
        start = std::max(now, last.start + last.ticks);
    }
    // The loop above ends with at most two tones held, so this makes three at most and stays
    // inside the array.
    machine.tones[machine.toneCount++] = Tone{frequency, ticks, start};
    host.tone_queued(frequency, ticks, start);
    tell_watchers<&Observer::tone_queued>(frequency, ticks);
}

// ---------------------------------------------------------------- keyboard

bool push_key(Key key) {
    // Told before the check for room, so watchers also hear of keys that are lost.
    tell_watchers<&Observer::key_offered>(key);
    if (machine.keyCount == kKeyBufferSize) return false;
    // The ring wraps: head 13 with 4 keys held puts the new one at (13 + 4) % 15 = 2.
    machine.keys[(machine.keyHead + machine.keyCount) % kKeyBufferSize] = key;
    ++machine.keyCount;
    return true;
}

int keys_waiting() { return machine.keyCount; }

std::string read_key() {
    tell_watchers<&Observer::key_read>();
    if (machine.keyCount == 0) return {};
    const Key key = machine.keys[machine.keyHead];
    machine.keyHead = (machine.keyHead + 1) % kKeyBufferSize;
    --machine.keyCount;
    // A key without a character gives two, a zero and its scan code; the list form keeps the zero,
    // which would end a C string.
    if (key.code == 0) return std::string{'\0', key.scan};
    return std::string(1, key.code);
}

// ---------------------------------------------------------------- clock

void wait_seconds(float seconds) {
    const long double n = seconds;
    // This is 18.2 ticks a second, rounded to whole ticks: 5 seconds give 90 + 1 = 91, and 2.5
    // give 45.5, a tie that goes to the even 46.
    const long long ticks = round_half_even(18 * n + n / 5);
    host.wait_key_down(static_cast<double>(ticks) * kSystemTickSeconds);
}

void wait_ticks(double ticks) { host.wait_until(host.now() + ticks); }

// ---------------------------------------------------------------- random

float random_unit() {
    // Overflow of the 32-bit product is harmless, as only the low 24 bits are kept. From
    // kRandomStart the first state is 11837123, which returns about 0.70555; the result is at
    // least 0 and below 1, and 24 bits fit a float exactly.
    machine.randomState = (machine.randomState * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(machine.randomState) / 16777216.0f;
}

// ---------------------------------------------------------------- end

void report_fatal_to_stderr(const FatalError& error) {
    std::fprintf(stderr, "%s\n%s\n", error.message, kHitAnyKey);
    if (!error.detail.empty()) std::fprintf(stderr, "(%s)\n", error.detail.c_str());
    std::fflush(stderr);
}

// Never returns: both ways out are throws. On a real end the files are closed and the sound
// stopped before the host, and then the watchers, are told.
void end_program() {
    if (observers.goOn) throw RunGoesOn{};  // nothing to close between frames, and no end to mark
    close_text_files();
    host.silence();
    if (host.program_ending) host.program_ending();
    tell_watchers<&Observer::program_ending>();
    throw ProgramExit{0};
}
