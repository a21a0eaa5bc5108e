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

struct AudioRoom {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec format{};  // what the device gave, to open it the same again
    bool resting = false;   // closed while nobody sees the window and all is quiet
    double quietFrom = 0;   // tone clock: when the last tone queued ends
    ToneSynth* synth = nullptr;
    int rate = 0;
    std::vector<float> scratch;
    double nextTone = 0;  // tone clock where the next outside tone starts
};

AudioRoom sound;

// Kept across the host's starts: a measurement asks before the device opens.
std::vector<SynthStamp>* stampLog = nullptr;
std::size_t stampCapacity = 0;

void audio_callback(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int count = len / static_cast<int>(sizeof(Sint16));
    const double clock = now_ticks();
    const double perSample = 1.0 / (sound.rate * kToneTickSeconds);
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, static_cast<int>(sound.scratch.size()));
        sound.synth->render(sound.scratch.data(), n, clock + done * perSample);
        for (int i = 0; i < n; ++i) {
            const float v = std::clamp(sound.scratch[i], -1.0f, 1.0f);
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

// The device, as asked for at first or exactly as it was before a rest;
// it opens paused.
bool open_device(const SDL_AudioSpec& want, int allowedChanges, SDL_AudioSpec& have) {
    SDL_AudioSpec ask = want;
    ask.callback = audio_callback;
    sound.device = SDL_OpenAudioDevice(nullptr, 0, &ask, &have, allowedChanges);
    if (!sound.device) return false;
    sound.format = have;
    return true;
}

}  // namespace

void open_audio(const WindowOptions& options) {
    close_audio();
    if (options.mute) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        return;
    }
    quiet_alsa();
    SDL_AudioSpec want{}, have{};
    want.freq = std::clamp(options.audioRate, 8000, 192000);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(std::clamp(options.audioFrames, 64, 4096));
    if (!open_device(want, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE, have)) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sound.rate = have.freq;
    SynthSettings settings;
    settings.rate = have.freq;
    // One block behind the tone clock plus room for the callback's jitter:
    // every tone is queued before the audio thread needs it.
    settings.leadTicks = lead_ticks(have.samples, have.freq, 0.005);
    settings.volume *= std::clamp(options.volume, 0, 100) / 100.0;  // the player's loudness
    sound.synth = new ToneSynth(settings);
    sound.synth->log_stamps(stampLog, stampCapacity);
    sound.scratch.assign(std::max<int>(have.samples, 64), 0.0f);
    SDL_PauseAudioDevice(sound.device, 0);
}

void rest_audio_if_idle(double nowTicks) {
    if (!sound.device || nowTicks < sound.quietFrom + kAudioRestAfter / kToneTickSeconds) return;
    SDL_CloseAudioDevice(sound.device);  // its thread ends here
    sound.device = 0;
    sound.resting = true;
}

void wake_audio() {
    if (!sound.resting) return;
    sound.resting = false;
    SDL_AudioSpec have{};
    if (!open_device(sound.format, 0, have)) {
        std::fprintf(stderr, "zeltrona: no sound (%s)\n", SDL_GetError());
        delete sound.synth;
        sound.synth = nullptr;
        return;
    }
    SDL_PauseAudioDevice(sound.device, 0);
}

void queue_tone(int16 frequency, int ticks, double start) {
    sound.quietFrom = std::max(sound.quietFrom, start + ticks);
    wake_audio();
    if (sound.synth) sound.synth->queue(frequency, ticks, start);
}

void tone_now(int16 frequency, int ticks) {
    if (sound.synth) queue_outside_tone(*sound.synth, sound.nextTone, frequency, ticks, now_ticks());
}

void silence_outside() {
    if (sound.synth) sound.synth->silence();
    sound.nextTone = 0;
}

SDL_AudioDeviceID audio_device() { return sound.device; }
bool audio_resting() { return sound.resting; }
void set_quiet_from(double ticks) { sound.quietFrom = ticks; }

void silence_now() {
    machine.toneCount = 0;
    if (sound.synth) sound.synth->silence();
}

void close_audio() {
    if (sound.device) {
        SDL_CloseAudioDevice(sound.device);
        sound.device = 0;
    }
    delete sound.synth;
    sound = AudioRoom{};
}

}  // namespace sdlhost

using namespace sdlhost;

void sdl_host_log_audio(std::vector<SynthStamp>* log, std::size_t capacity) {
    if (sound.device) SDL_LockAudioDevice(sound.device);
    stampLog = log;
    stampCapacity = capacity;
    if (sound.synth) sound.synth->log_stamps(log, capacity);
    if (sound.device) SDL_UnlockAudioDevice(sound.device);
}

int sdl_host_audio_rate() { return sound.synth ? sound.rate : 0; }

