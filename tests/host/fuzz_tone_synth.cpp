// Any stream of queued tones, silences, block sizes and clock readings keeps
// the speaker's output finite and bounded, and never hangs the audio thread.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/common/tone_synth.h"

namespace {

// Reads the fuzz input front to back as plain values. A read that runs past the end takes what
// bytes are left and zeroes for the rest, so a short input still decodes.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    template <class T>
    T take() {
        T v{};
        // at stops at size, so the subtraction cannot wrap, and v was zeroed first because memcpy
        // may fill only part of it, or none.
        const std::size_t n = std::min(sizeof v, size - at);
        std::memcpy(&v, data + at, n);
        at += n;
        return v;
    }
    bool done() const { return at >= size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    SynthSettings settings;
    settings.rate = 8000 + in.take<std::uint16_t>() % 90000;
    ToneSynth synth(settings);
    std::vector<float> out(4096);
    double clock = 0, start = 0;
    while (!in.done()) {
        switch (in.take<std::uint8_t>() % 4) {
            case 0: {
                const auto frequency = in.take<int16>();
                const int ticks = in.take<std::uint8_t>() % 64;
                // The signed byte shifts the start by -8 to just under +8 ticks from the end of
                // the last tone.
                start += in.take<std::int8_t>() / 16.0;  // back to back, late, or early
                synth.queue(frequency, ticks, start);
                start += ticks;
                break;
            }
            case 1: synth.silence(); break;
            default: {
                // 1 to 4096 samples, which is as many as out holds.
                const int count = 1 + in.take<std::uint16_t>() % 4096;
                const auto jump = in.take<std::int16_t>();
                // The one value -32768 gives a NaN clock, which stays NaN for the rest of the
                // input; the others move it by up to about 128 ticks either way.
                clock = jump == -32768 ? std::nan("") : clock + count / 82.0 + jump / 256.0;
                synth.render(out.data(), count, clock);
                for (int i = 0; i < count; ++i)
                    if (!std::isfinite(out[i]) || std::fabs(out[i]) > 4 * settings.volume) std::abort();
                break;
            }
        }
    }
    return 0;
}
