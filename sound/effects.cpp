#include "sound/effects.h"

#include <cstdlib>
#include <string>

void play_effect(int16 n) {
    for (int i = -20; i <= 20; i += 2) {
        const int frequency = std::abs(i) + 100 * n + 150;
        // Beyond 16 bits the sum names no tone the generator can play.
        if (frequency > 32767 || frequency < -32768) fatal("Illegal function call", "effect " + std::to_string(n));
        play_tone(static_cast<int16>(frequency), 0.03f);
    }
}
