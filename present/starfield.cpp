/*
 * Moves a single star per call, taking them in turn. Stars are painted only over kEmptyColour, so
 * they seem to pass behind everything else.
 */
#include "present/starfield.h"

#include "present/palette.h"

namespace {
constexpr int kStarsPerSpeed = 5;  // stars 0-4 move one pixel a step, 5-9 two, ...
constexpr int kRetireX = 250;      // near the window's right edge a star is done
}  // namespace

Starfield starfield;

void step_starfield() {
    if (starfield.starCursor < kStarCount - 1) ++starfield.starCursor;
    else starfield.starCursor = 0;
    Star& s = starfield.stars[starfield.starCursor];

    if (s.active == 0) {
        s.x = static_cast<int16>(round_half_even(kScreenW * static_cast<long double>(random_unit())));
        s.y = static_cast<int16>(round_half_even(kScreenH * static_cast<long double>(random_unit())));
        // Star 40 is the fastest, at 40 / 5 + 1 = 9 pixels a step.
        s.vx = static_cast<int16>(starfield.starCursor / kStarsPerSpeed + 1);
        s.vy = 0;
        s.active = 1;
        return;
    }

    // Erases only a pixel that still shows the star; something painted over it since is kept.
    if (get_pixel(s.x, s.y) == kStarColour) set_pixel(s.x, s.y, kEmptyColour);
    // Comes after the erasing and before the drawing, so a retired star vanishes and is placed
    // anew on its next turn.
    if (s.x > kRetireX) s.active = 0;
    s.x = static_cast<int16>(s.x + s.vx);
    s.y = static_cast<int16>(s.y + s.vy);
    if (get_pixel(s.x, s.y) == kEmptyColour && s.active > 0) set_pixel(s.x, s.y, kStarColour);
}
