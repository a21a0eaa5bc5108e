/*
 * Fills the colour table once, then makes one entry pulse. The ramps take entries 5 to 247; entry
 * 3 is left to pulse_palette, which keeps its place in `pulse` between calls.
 */
#include "present/palette.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

PulseState pulse;

// Level 2 at shade 9 gives 18 divided by 2/7, which is 63, the full brightness; level 0 stays 0.
int16 shade_value(int level, int shade) {
    // The single just above 2/7: odd shades of level 1 fall just below a half.
    const float divisor = std::bit_cast<float>(std::uint32_t{0x3E924925});
    return static_cast<int16>(round_half_even(static_cast<long double>(shade * level) / divisor));
}

void setup_palette() {
    set_palette_entry(kStarColour, 63 * 65536 + 63 * 256 + 63);
    set_palette_entry(kEmptyColour, 0);
    set_palette_entry(kTextColour, 0);
    int16 n = 4;
    for (int kb = 0; kb < 3; ++kb)
        for (int kg = 0; kg < 3; ++kg)
            for (int kr = 0; kr < 3; ++kr)
                for (int d = 1; d <= 9; ++d)
                    set_palette_entry(++n, 65536 * shade_value(kb, d) + 256 * shade_value(kg, d) + shade_value(kr, d));
}

void pulse_palette() {
    // Counting 0 to 30 makes one step every 31 calls.
    if (pulse.pulseTick != 30) {
        ++pulse.pulseTick;
        return;
    }
    pulse.pulseTick = 0;
    pulse.pulseLevel = static_cast<int16>(pulse.pulseLevel + 3);
    // The sign holds the direction: from -63 to 0 the brightness falls, from 0 to 63 it rises.
    if (pulse.pulseLevel > 63) pulse.pulseLevel = -63;
    const int a = std::abs(pulse.pulseLevel);
    set_palette_entry(kPulseColour, 65536 * a + 256 * a);
}
