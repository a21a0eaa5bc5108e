// The audio room: the sound device, fed by the synthesizer from the tones
// the machine queued.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hosts/sdl/sdl_rooms.h"
#include "os/os.h"

namespace sdlhost {

namespace {

void audio_callback(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int count = len / static_cast<int>(sizeof(Sint16));
    const double clock = now_ticks();
    const double perSample = 1.0 / (w.sound.rate * kToneTickSeconds);
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, static_cast<int>(w.sound.scratch.size()));
        w.sound.synth->render(w.sound.scratch.data(), n, clock + done * perSample);
        for (int i = 0; i < n; ++i) {
            const float v = std::clamp(w.sound.scratch[i], -1.0f, 1.0f);
            out[done + i] = static_cast<Sint16>(std::lrint(v * 32767.0f));
        }
        done += n;
    }
}

// ALSA writes lines of its own to stderr when no device opens (eight with
// no sound card at all), beside the one line the game says. Its handler is
// set in the copy SDL loaded, so no library of its own to link.
void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "alsa") != 0) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(os::loaded_symbol("libasound.so.2", "snd_lib_error_set_handler")))
        set(alsa_says_nothing);
}

}  // namespace

// The device, as asked for at first or exactly as it was before a rest;
// it opens paused.
bool open_device(const SDL_AudioSpec& want, int allowedChanges, SDL_AudioSpec& have) {
    SDL_AudioSpec ask = want;
    ask.callback = audio_callback;
    w.sound.device = SDL_OpenAudioDevice(nullptr, 0, &ask, &have, allowedChanges);
    if (!w.sound.device) return false;
    w.sound.format = have;
    return true;
}

void open_audio() {
    if (w.options.mute) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        return;
    }
    quiet_alsa();
    SDL_AudioSpec want{}, have{};
    want.freq = std::clamp(w.options.audioRate, 8000, 192000);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(std::clamp(w.options.audioFrames, 64, 4096));
    if (!open_device(want, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, have)) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    w.sound.rate = have.freq;
    SynthSettings settings;
    settings.rate = have.freq;
    // One block behind the tone clock plus room for the callback's jitter:
    // every tone is queued before the audio thread needs it.
    settings.leadTicks = lead_ticks(have.samples, have.freq, 0.005);
    settings.volume *= std::clamp(w.options.volume, 0, 100) / 100.0;  // the player's loudness
    w.sound.synth = new ToneSynth(settings);
    w.sound.synth->log_stamps(w.sound.stampLog, w.sound.stampCapacity);
    w.sound.scratch.assign(std::max<int>(have.samples, 64), 0.0f);
    SDL_PauseAudioDevice(w.sound.device, 0);
}

void rest_audio_if_idle(double nowTicks) {
    if (!w.sound.device || nowTicks < w.sound.quietFrom + kAudioRestAfter / kToneTickSeconds) return;
    SDL_CloseAudioDevice(w.sound.device);  // its thread ends here
    w.sound.device = 0;
    w.sound.resting = true;
}

void wake_audio() {
    if (!w.sound.resting) return;
    w.sound.resting = false;
    SDL_AudioSpec have{};
    if (!open_device(w.sound.format, 0, have)) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        delete w.sound.synth;
        w.sound.synth = nullptr;
        return;
    }
    SDL_PauseAudioDevice(w.sound.device, 0);
}

void note_tone(double endTicks) { w.sound.quietFrom = std::max(w.sound.quietFrom, endTicks); }

void silence_now() {
    machine.toneCount = 0;
    if (w.sound.synth) w.sound.synth->silence();
}

void close_audio() {
    if (w.sound.device) {
        SDL_CloseAudioDevice(w.sound.device);
        w.sound.device = 0;
    }
    delete w.sound.synth;
    w.sound.synth = nullptr;
}

}  // namespace sdlhost

using namespace sdlhost;

void sdl_host_log_audio(std::vector<SynthStamp>* log, std::size_t capacity) {
    if (w.sound.device) SDL_LockAudioDevice(w.sound.device);
    w.sound.stampLog = log;
    w.sound.stampCapacity = capacity;
    if (w.sound.synth) w.sound.synth->log_stamps(log, capacity);
    if (w.sound.device) SDL_UnlockAudioDevice(w.sound.device);
}

int sdl_host_audio_rate() { return w.sound.synth ? w.sound.rate : 0; }

