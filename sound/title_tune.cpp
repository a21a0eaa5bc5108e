/*
 * Plays a tune file as endless sweeps until a key is read. The notes are read in whole and the
 * file closed first; then each note sounds as three sweeps of 41 tones, every tone taking one draw
 * from the random stream. The keyboard is looked at only between notes, so a key never cuts a note
 * short.
 */
#include "sound/title_tune.h"

#include <cstdlib>
#include <string>
#include <vector>


namespace {
// One note: three sweeps of 41 one-tick tones.
constexpr double kNoteTicks = 123;
}

void play_title_tune(int16 tuneNumber) {
    const std::string name = numbered_name(tuneNumber, kTuneKind).text;
    open_text(name.c_str(), 1);
    const int16 count = read_int(1);
    if (count < 0) fatal("Subscript out of range", name + ": a count of " + std::to_string(count) + " notes");
    std::vector<int16> notes(static_cast<std::size_t>(count));
    for (int16& note : notes) note = read_int(1);
    close_text(1);

    if (notes.empty()) {
        // Nothing to play: wait in silence, looking at the keyboard once a note.
        while (read_key().empty()) wait_ticks(kNoteTicks);
        return;
    }

    for (;;) {
        for (const int16 note : notes) {
            for (int sweep = 0; sweep < 3; ++sweep) {
                for (int d = -20; d <= 20; ++d) {
                    const float r = random_unit();
                    // Note 440 at d = -20 with a draw of 0.5 gives 422.5, which rounds to the even
                    // 422.
                    const long long f = round_half_even(static_cast<long double>(note - std::abs(d)) +
                                                        5 * static_cast<long double>(r));
                    if (f > 32767 || f < -32768) fatal("Overflow", name + ": note " + std::to_string(note));
                    play_tone(static_cast<int16>(f), 0.03f);
                }
            }
            if (!read_key().empty()) return;
        }
    }
}
