#include "present/starfield.h"

#include "platform/platform.h"

Starfield starfield;

void step_starfield() {
    if (starfield.starCursor < kStarCount - 1) ++starfield.starCursor;
    else starfield.starCursor = 0;
    Star& s = starfield.stars[starfield.starCursor];

    if (s.active == 0) {
        s.x = static_cast<int16>(round_half_even(320 * static_cast<long double>(random_unit())));
        s.y = static_cast<int16>(round_half_even(200 * static_cast<long double>(random_unit())));
        s.vx = static_cast<int16>(starfield.starCursor / 5 + 1);
        s.vy = 0;
        s.active = 1;
        return;
    }

    if (get_pixel(s.x, s.y) == 1) set_pixel(s.x, s.y, 2);
    if (s.x > 250) s.active = 0;
    s.x = static_cast<int16>(s.x + s.vx);
    s.y = static_cast<int16>(s.y + s.vy);
    if (get_pixel(s.x, s.y) == 2 && s.active > 0) set_pixel(s.x, s.y, 1);
}
