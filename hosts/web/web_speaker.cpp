// The speaker on the page's audio thread: the window's tone synthesizer
// alone, built as a small module of its own that the page's audio worklet
// (web/speaker.js) runs. The game posts its tones ahead; the samples are
// made here, so the sound never waits for the page's busy thread.
#include <new>

#include "hosts/common/tone_synth.h"
#include "platform/machine.h"

namespace {

constexpr int kBlockMax = 4096;

alignas(ToneSynth) unsigned char room[sizeof(ToneSynth)];
ToneSynth* synth = nullptr;
float block[kBlockMax];

}  // namespace

extern "C" {

// At the device's `rate`, `leadMs` behind the tone clock; `volume` 0 to 1.
__attribute__((export_name("speaker_start"))) void speaker_start(int rate, double leadMs, double volume) {
    if (synth) synth->~ToneSynth();
    SynthSettings settings;
    settings.rate = rate;
    settings.leadTicks = leadMs / 1000 / kToneTickSeconds;
    settings.volume *= volume;
    synth = new (room) ToneSynth(settings);
}

__attribute__((export_name("speaker_tone"))) void speaker_tone(int frequency, int ticks, double start) {
    if (synth) synth->queue(static_cast<int16>(frequency), ticks, start);
}

__attribute__((export_name("speaker_silence"))) void speaker_silence() {
    if (synth) synth->silence();
}

// The next `count` samples, with the tone clock at `clock` ticks now.
__attribute__((export_name("speaker_render"))) float* speaker_render(int count, double clock) {
    if (!synth || count < 0 || count > kBlockMax) return nullptr;
    synth->render(block, count, clock);
    return block;
}

__attribute__((export_name("speaker_late_starts"))) int speaker_late_starts() { return synth ? synth->late_starts() : 0; }
__attribute__((export_name("speaker_dropped"))) int speaker_dropped() { return synth ? synth->dropped_tones() : 0; }
}
