// The window host's decisions that need no window: key repeat, frame pace,
// picture placement and the colour of the error text. Kept apart so tests
// can check them without a display.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/machine.h"

// The PC keyboard's default typematic rate, made by the host itself so the
// game walks at the same speed whatever the desktop's repeat settings: the
// last key pressed repeats 500 ms after it went down, then 10.9 times a
// second, until it is released. Times are in seconds.
struct Typematic {
    static constexpr double kDelay = 0.5;
    static constexpr double kInterval = 1.0 / 10.9;

    int held = -1;  // the repeating key's source id, -1 for none
    Key key;
    double next = 0;

    void press(int id, Key k, double now) {
        held = id;
        key = k;
        next = now + kDelay;
    }
    void release(int id) {
        if (id == held) held = -1;
    }
    void release_all() { held = -1; }
    double next_due() const { return held < 0 ? std::numeric_limits<double>::infinity() : next; }

    // Calls emit(key) for every repeat due by `now`, in order.
    template <class Emit>
    void repeat_until(double now, Emit&& emit) {
        while (held >= 0 && next <= now) {
            emit(key);
            next += kInterval;
        }
    }
};

// Fixed frames per second. A frame that starts late by more than half a
// period restarts the schedule instead of hurrying the frames after it;
// smaller lateness (a sleep that woke a little late) is absorbed, so the pace
// does not drift.
struct FramePacer {
    double period;
    double next = -1;  // start of the next frame, < 0 before the first

    explicit FramePacer(double fps) : period(1.0 / fps) {}
    // When the frame about to begin may start.
    double deadline(double now) const { return next < 0 ? now : next; }
    // The frame begins at `now`.
    void begin(double now) {
        if (next < 0 || now > next + period / 2) next = now;
        next += period;
    }
    void restart() { next = -1; }
};

struct PictureRect {
    int x, y, w, h;
};

// Where the 320x200 picture goes in an output of w x h pixels: the largest
// rectangle of the monitor's 4:3 shape (or 16:10 with square pixels) that
// fits, centred, with black bars around it.
PictureRect fit_picture(int outputW, int outputH, bool squarePixels);

// Whole multiples of 320x200 at least as big as the picture's rectangle:
// drawn sharp at this size first, then smoothed down only by the fraction
// left over.
PictureRect sharp_size(const PictureRect& picture);

// A palette entry that stands out against entry 0, for text that must show
// whatever colours the game left: 15 if it does, else the farthest entry.
// -1 when every entry looks like entry 0.
int visible_colour(const std::uint8_t (&palette)[256][3]);

// Draws `text` into the machine's screen from text row `row` (1-based) in
// `colour` on 0, wrapping at 40 columns; returns the next free row.
int draw_text_lines(const char* text, int row, std::uint8_t colour);

// A fatal error on the screen as a window shows it: the message with where
// it happened, then "Hit any key to return to system", on new text lines in
// a colour that shows whatever palette the game left (entry 15 made white
// when nothing else does).
void draw_fatal_report(const FatalError& error);
