// Plays the title tune's pattern and the sound effects through the real
// host and SDL's audio path into SDL's disk writer, then measures the
// recording: note lengths against 123 ticks, the pitch of every half cycle
// against the tones under it, silences between tones, jumps of the sound's
// timeline, clicks, and the time from a play_tone call to its first sample.
//
//   zd_audio_measure [--notes N | --seconds S] [--block N] [--clock PERCENT] [--out FILE] [--check]
//   zd_audio_measure --all [--seconds S]
//
// --block is the device's block size (the game's own, 512, by default).
// --clock makes the device's clock run PERCENT fast (or slow, negative)
// against its rate; without it the disk writer keeps its own pace, which
// is a little off. --all measures every block size a device asks for
// (256 to 4096, the game's own first) with the device's own clock and with
// one 9 % fast and 9 % slow, all at once in child processes, and prints a
// line for each. --check exits 1 when the tempo is off by more than 0.1 %,
// the pitch by more than 1 %, the sound dropped out, or the recording lacks
// what was played.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/os.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/common/tone_synth.h"

namespace {

struct PlayedTone {
    int frequency;
    int ticks;
    double start;   // tone clock
    double queued;  // tone clock when play_tone handed it on
};

// Tones that follow each other without a gap on the tone clock.
struct Run {
    const char* what;
    std::vector<PlayedTone> tones;
    double firstCall = 0;  // tone clock when the first play_tone was made
    double hold = 0;       // ticks the caller was held (effects)
};

std::vector<Run> runs;

void play(Run& run, int frequency, float duration) {
    const double call = host.now();
    if (run.tones.empty()) run.firstCall = call;
    play_tone(static_cast<int16>(frequency), duration);
    const Tone& t = machine.tones[machine.toneCount - 1];
    run.tones.push_back(PlayedTone{t.frequency, t.ticks, t.start, host.now()});
}

void pause_for(double seconds) { host.wait_until(host.now() + seconds / kToneTickSeconds); }

// The title tune's pattern: per note three sweeps of 41 one-tick tones from
// the note - 20 Hz up to the note and back, each raised 0 to 5 Hz at random.
void play_tune(const std::vector<int>& notes, int count) {
    Run run{"title tune", {}};
    for (int k = 0; k < count; ++k) {
        const int note = notes[static_cast<std::size_t>(k) % notes.size()];
        for (int sweep = 0; sweep < 3; ++sweep)
            for (int d = -20; d <= 20; ++d) {
                const long double r = random_unit();
                play(run, static_cast<int>(round_half_even((note - std::abs(d)) + 5 * r)), 0.03f);
            }
    }
    runs.push_back(run);
}

void play_effect_sweep(int n) {
    Run run{nullptr, {}};
    static const char* names[] = {"effect 2", "effect 3", "effect 4", "effect 5"};
    run.what = names[n - 2];
    const double before = host.now();
    for (int i = -20; i <= 20; i += 2) play(run, std::abs(i) + 100 * n + 150, 0.03f);
    run.hold = host.now() - before;
    runs.push_back(run);
}

void play_single(int frequency, float duration) {
    Run run{"single tone", {}};
    play(run, frequency, duration);
    runs.push_back(run);
}

// ---------------------------------------------------------------- analysis

struct Crossing {
    double at;    // sample position
    bool rising;
};

// The zero of the cubic through the four samples around a sign change
// between j and j + 1: a band-limited wave is smooth enough for it to land
// within a few thousandths of a sample.
double refine_zero(const std::vector<float>& y, std::size_t j) {
    double x = y[j] / (y[j] - y[j + 1]);
    if (j == 0 || j + 2 >= y.size()) return j + x;
    const double p0 = y[j - 1], p1 = y[j], p2 = y[j + 1], p3 = y[j + 2];
    for (int i = 0; i < 4; ++i) {  // Newton on the Lagrange cubic over -1, 0, 1, 2
        const double a = -p0 / 6 + p1 / 2 - p2 / 2 + p3 / 6;
        const double b = p0 / 2 - p1 + p2 / 2;
        const double c = -p0 / 3 - p1 / 2 + p2 - p3 / 6;
        const double f = ((a * x + b) * x + c) * x + p1;
        const double d = (3 * a * x + 2 * b) * x + c;
        if (d == 0) break;
        x = std::clamp(x - f / d, 0.0, 1.0);
    }
    return j + x;
}

// Zero crossings with hysteresis, each placed by interpolation.
std::vector<Crossing> find_crossings(const std::vector<float>& y, std::size_t from, std::size_t to, double threshold) {
    std::vector<Crossing> out;
    int state = 0;
    std::size_t lastSide = from;  // last sample on the current side of zero
    for (std::size_t i = from; i < to && i < y.size(); ++i) {
        const double v = y[i];
        if (state >= 0 && v < -threshold) {
            if (state > 0) {
                std::size_t j = lastSide;
                while (j + 1 < i && y[j + 1] >= 0) ++j;
                out.push_back({refine_zero(y, j), false});
            }
            state = -1;
        } else if (state <= 0 && v > threshold) {
            if (state < 0) {
                std::size_t j = lastSide;
                while (j + 1 < i && y[j + 1] < 0) ++j;
                out.push_back({refine_zero(y, j), true});
            }
            state = 1;
        }
        if ((state > 0 && v >= 0) || (state < 0 && v < 0)) lastSide = i;
    }
    return out;
}

struct ModelCrossing {
    double at;  // seconds from the run's start
    bool rising;
    double frequency;  // of the tone it falls in
};

// Where an ideal square wave of these tones crosses zero: phase-continuous
// from tone to tone, restarting after a silence on the tone clock.
std::vector<ModelCrossing> model_crossings(const std::vector<PlayedTone>& tones) {
    std::vector<ModelCrossing> out;
    double t = 0, phase = 0;
    for (const PlayedTone& tone : tones) {
        const double gap = (tone.start - tones.front().start) * kToneTickSeconds - t;
        if (gap > 1e-9) {
            t += gap;
            phase = 0;
        }
        const double end = t + tone.ticks * kToneTickSeconds;
        for (;;) {
            const double next = std::floor(phase * 2 + 1e-12) / 2 + 0.5;
            const double at = t + (next - phase) / tone.frequency;
            if (at > end) break;
            out.push_back({at, std::fmod(next, 1.0) == 0, static_cast<double>(tone.frequency)});
            t = at;
            phase = next;
        }
        phase += (end - t) * tone.frequency;
        t = end;
    }
    return out;
}

struct RunResult {
    bool found = false;
    double onset = 0;           // sample of the first sound
    double length = 0;          // seconds, measured
    std::vector<double> notes;  // seconds, measured, each 123 tones
    double pitchMeanAbs = 0, pitchMax = 0, pitchMeanRel = 0;  // Hz, Hz, fraction
    int halfCycles = 0;
    double sweepMeanRel = 0, sweepMaxRel = 0;  // average pitch over each 41-tone sweep
    int sweeps = 0;
    double longestSilence = 0;  // seconds beyond the half cycle the tones imply
    int unmatched = 0;
};

// Sample position where the synth placed tone-clock time `ticks`, from the
// audio thread's stamps.
double frame_of(const std::vector<SynthStamp>& stamps, double ticks, double samplesPerTick) {
    std::size_t k = 0;
    while (k + 1 < stamps.size() && stamps[k + 1].timeline <= ticks) ++k;
    const SynthStamp& s = stamps[k];
    return s.frame + (ticks - s.timeline) * samplesPerTick / (1 + s.rate);
}

// Times are taken at `rate` samples a second: the pace at which the device
// really took them, so they are what its listener hears.
RunResult analyse_run(const Run& run, const std::vector<float>& y, int nominalRate, double rate,
                      const std::vector<SynthStamp>& stamps, std::size_t tonesPerNote) {
    RunResult r;
    const double spt = nominalRate * kToneTickSeconds;
    const double total = run.tones.back().start + run.tones.back().ticks - run.tones.front().start;
    const double expected = frame_of(stamps, run.tones.front().start, spt) + kBlepHalfWidth;
    const double ending = frame_of(stamps, run.tones.back().start + run.tones.back().ticks, spt) + kBlepHalfWidth;
    const auto from = static_cast<std::size_t>(std::max(0.0, expected - 0.005 * rate));
    const auto to = static_cast<std::size_t>(ending + 0.002 * rate);
    if (to >= y.size()) return r;

    float peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(y[i]));
    if (peak < 1e-3f) return r;
    std::size_t onset = from;
    while (onset < to && std::fabs(y[onset]) < 0.05 * peak) ++onset;
    r.onset = static_cast<double>(onset);

    const auto measured = find_crossings(y, onset, to, 0.2 * peak);
    const auto model = model_crossings(run.tones);
    if (measured.size() < 2 || model.empty()) return r;

    // Match each measured crossing to the model's nearest of the same sense,
    // following the offset as it drifts.
    std::vector<int> match(measured.size(), -1);
    double offset = measured[0].at / rate - model[0].at;
    std::size_t m = 0;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const double want = measured[i].at / rate - offset;
        while (m + 1 < model.size() && std::fabs(model[m + 1].at - want) < std::fabs(model[m].at - want)) ++m;
        std::size_t best = m;
        if (model[best].rising != measured[i].rising) {
            const std::size_t a = best > 0 ? best - 1 : best, b = std::min(best + 1, model.size() - 1);
            best = std::fabs(model[a].at - want) < std::fabs(model[b].at - want) ? a : b;
        }
        if (model[best].rising != measured[i].rising || std::fabs(model[best].at - want) > 0.5 / model[best].frequency) {
            ++r.unmatched;
            continue;
        }
        match[i] = static_cast<int>(best);
        offset = measured[i].at / rate - model[best].at;
    }

    // Boundaries of the run and its notes: the model's time moved by the
    // residual of the crossings around it.
    auto measured_time = [&](double modelTime) {
        double sum = 0;
        int n = 0;
        for (double window = 0.003; n == 0 && window < 0.1; window *= 2)
            for (std::size_t i = 0; i < measured.size(); ++i)
                if (match[i] >= 0 && std::fabs(model[match[i]].at - modelTime) < window) {
                    sum += measured[i].at / rate - model[match[i]].at;
                    ++n;
                }
        return modelTime + (n ? sum / n : 0);
    };
    const double runSeconds = total * kToneTickSeconds;
    r.length = measured_time(runSeconds) - measured_time(0);
    // Model time of the start of tone i (the run's end for i = size).
    auto tone_time = [&](std::size_t i) {
        return i < run.tones.size() ? (run.tones[i].start - run.tones.front().start) * kToneTickSeconds : runSeconds;
    };
    if (tonesPerNote > 0 && run.tones.size() >= tonesPerNote) {
        const std::size_t notes = run.tones.size() / tonesPerNote;
        for (std::size_t k = 0; k < notes; ++k)
            r.notes.push_back(measured_time(tone_time((k + 1) * tonesPerNote)) - measured_time(tone_time(k * tonesPerNote)));
    }

    double absSum = 0, relSum = 0;
    for (std::size_t i = 0; i + 1 < measured.size(); ++i) {
        if (match[i] < 0) continue;
        const double interval = (measured[i + 1].at - measured[i].at) / rate;
        // Silence stretches a half cycle beyond what its tones make it.
        const double ideal = match[i + 1] == match[i] + 1 ? model[match[i] + 1].at - model[match[i]].at
                                                          : 0.5 / model[match[i]].frequency;
        // The wave's restart after a silence of the tone clock is the model's.
        if (match[i + 1] == match[i] + 1 && ideal > 0.5 / model[match[i]].frequency * 1.5) continue;
        r.longestSilence = std::max(r.longestSilence, interval - ideal);
        if (match[i + 1] != match[i] + 1) continue;
        const double f = 0.5 / interval;
        const double want = 0.5 / (model[match[i] + 1].at - model[match[i]].at);
        absSum += std::fabs(f - want);
        relSum += (f - want) / want;
        r.pitchMax = std::max(r.pitchMax, std::fabs(f - want));
        ++r.halfCycles;
    }
    if (r.halfCycles) {
        r.pitchMeanAbs = absSum / r.halfCycles;
        r.pitchMeanRel = relSum / r.halfCycles;
    }
    // Over a whole sweep (41 ticks) the crossings' placement error averages
    // out: the count of half cycles against the time they took.
    if (tonesPerNote > 0) {
        double sum = 0;
        for (std::size_t s = 0; s + 41 <= run.tones.size(); s += 41) {
            const double begin = tone_time(s), end = tone_time(s + 41);
            int first = -1, last = -1;
            for (std::size_t i = 0; i < measured.size(); ++i) {
                if (match[i] < 0) continue;
                const double at = model[match[i]].at;
                if (at < begin || at >= end) continue;
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
            }
            if (first < 0 || last <= first) continue;
            const double heard = (measured[last].at - measured[first].at) / rate;
            const double ideal = model[match[last]].at - model[match[first]].at;
            const double rel = ideal / heard - 1;  // frequency is half cycles over time
            sum += rel;
            r.sweepMaxRel = std::max(r.sweepMaxRel, std::fabs(rel));
            ++r.sweeps;
        }
        if (r.sweeps) r.sweepMeanRel = sum / r.sweeps;
    }
    r.found = true;
    return r;
}

// Output time of sample `frame` on the tone clock: its block was handed to
// the device when the callback ran.
double output_ticks(const std::vector<SynthStamp>& stamps, double frame, double rate) {
    std::size_t k = 0;
    while (k + 1 < stamps.size() && stamps[k + 1].frame <= frame) ++k;
    return stamps[k].clock + (frame - stamps[k].frame) / rate / kToneTickSeconds;
}

std::vector<float> read_recording(const std::string& path) {
    std::vector<float> y;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return y;
    std::int16_t buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, sizeof buffer[0], 4096, f)) > 0)
        for (std::size_t i = 0; i < got; ++i) y.push_back(buffer[i] / 32768.0f);
    std::fclose(f);
    return y;
}

// The largest sample-to-sample step of one clean full edge of this synth.
double clean_edge_step(int rate) {
    SynthSettings settings;
    settings.rate = rate;
    ToneSynth synth(settings);
    synth.queue(200, 20, 0);
    std::vector<float> out(rate / 10);
    synth.render(out.data(), static_cast<int>(out.size()), std::nan(""));
    double step = 0;
    for (std::size_t i = 1; i < out.size(); ++i) step = std::max(step, std::fabs(double(out[i]) - out[i - 1]));
    return step;
}

double ms(double seconds) { return seconds * 1000; }


struct Config {
    int block = WindowOptions{}.audioFrames;  // the game's own
    double clock = std::nan("");             // fraction fast; NaN: the disk writer's own pace
    int notes = 24;
    std::string out = "/tmp/zd_audio_measure.raw";
};

// What a run found, for the line --all prints.
struct Summary {
    bool measured = false;  // the device opened and the tune was found
    int block = 0;
    double asked = 0;       // the clock asked for, a fraction; NaN for the device's own
    double paceOff = 0;     // the device's pace against its rate, measured
    double correction = 0;  // the sound's mean rate correction
    double tempo = 0, worstNote = 0, sweepPitch = 0;
    int notes = 0, notesPlayed = 0;
    int jumps = 0;          // the sound's timeline jumped while the tune played
    double silence = 0;     // seconds, the longest beyond the tone clock's
    int unmatched = 0;
    int late = 0;           // tones the game thread handed on too late
    long clicks = 0;
    double latencyMean = 0, latencyMax = 0;
    bool ok = false;
};

// SDL's disk writer sleeps a whole number of milliseconds a block (about a
// tenth more in fact) and takes a block each time: its clock runs fast or
// slow against the rate it was opened at. For a clock `off` fast, the
// nearest sleep and the rate that makes it so.
constexpr double kOversleepMs = 0.1;
int disk_sleep_ms(int block, double off) {
    return std::max(1, static_cast<int>(std::lround(block * 1000.0 / 48000 / (1 + off))));
}
int disk_rate(int block, double off) {
    return static_cast<int>(std::lround(block * 1000.0 / ((disk_sleep_ms(block, off) + kOversleepMs) * (1 + off))));
}

// Timeline jumps between blocks while the tune played: each is a dropout
// (forward) or a repeat (back) the listener hears.
int timeline_jumps(const std::vector<SynthStamp>& stamps, int rate, double from, double to) {
    const double dt = 1.0 / (rate * kToneTickSeconds);
    int jumps = 0;
    for (std::size_t k = 0; k + 1 < stamps.size(); ++k) {
        const SynthStamp& a = stamps[k];
        const SynthStamp& b = stamps[k + 1];
        if (b.timeline < from || a.timeline > to) continue;
        const double expected = a.timeline + (b.frame - a.frame) * dt * (1 + a.rate);
        if (std::fabs(b.timeline - expected) > 1) ++jumps;
    }
    return jumps;
}

// Tones the game side handed on after the audio thread had already
// rendered the block where they start: the sound's lead was too short for
// the block, or the game thread woke too late (a loaded machine). Either
// way the sound has a gap there.
int late_tones(const std::vector<SynthStamp>& stamps) {
    int late = 0;
    for (const Run& run : runs) {
        std::size_t k = 0;
        for (const PlayedTone& t : run.tones) {
            while (k + 1 < stamps.size() && stamps[k + 1].timeline <= t.start) ++k;
            if (stamps[k].timeline <= t.start && stamps[k].clock < t.queued) ++late;
        }
    }
    return late;
}

// A dropout: the timeline jumped, a tone came too late, a silence the
// tones do not make (beyond the crossings' placement, a few microseconds),
// or crossings that fit no tone.
bool dropout(const Summary& s) { return s.jumps > 0 || s.late > 0 || s.silence > 0.0001 || s.unmatched > 0; }

int measure(const Config& config, bool print, Summary& sum) {
    sum = Summary{};
    sum.block = config.block;
    sum.asked = config.clock;
    sum.notesPlayed = config.notes;
    os::set_environment("SDL_AUDIODRIVER", "disk");
    os::set_environment("SDL_DISKAUDIOFILE", config.out);
    os::set_environment("SDL_VIDEODRIVER", "dummy");
    WindowOptions options;
    options.audioFrames = config.block;
    if (!std::isnan(config.clock)) {
        os::set_environment("SDL_DISKAUDIODELAY", std::to_string(disk_sleep_ms(config.block, config.clock)));
        options.audioRate = disk_rate(config.block, config.clock);
    } else {
        os::set_environment("SDL_DISKAUDIODELAY", "");
    }

    std::vector<SynthStamp> stamps;
    stamps.reserve(1 << 16);
    machine = Machine{};
    runs.clear();
    int rate = 0;
    try {
        sdl_host_log_audio(&stamps, 1 << 16);
        use_sdl_host(options);
        rate = sdl_host_audio_rate();
        if (rate == 0) {
            std::fprintf(stderr, "zd_audio_measure: the disk audio device did not open\n");
            sdl_host_shutdown();
            return 1;
        }
        pause_for(2.0);  // the sound locks onto the tone clock
        play_tune({523, 587, 659, 698, 784, 880, 988, 1047, 988, 880, 784, 698, 659, 587}, config.notes);
        pause_for(0.3);
        for (int n = 2; n <= 5; ++n) {
            play_effect_sweep(n);
            pause_for(0.25);
        }
        for (int i = 0; i < 12; ++i) {
            play_single(1000, 0.3f);  // ten ticks
            pause_for(0.1 + 0.0037 * i);  // lands anywhere in an audio block
        }
        pause_for(0.2);
    } catch (const FatalError& e) {
        std::fprintf(stderr, "zd_audio_measure: %s (%s)\n", e.message, e.detail.c_str());
        sdl_host_shutdown();
        return 1;
    }
    sdl_host_shutdown();

    const std::vector<float> y = read_recording(config.out);
    if (y.empty() || stamps.size() < 10) {
        std::fprintf(stderr, "zd_audio_measure: nothing recorded in %s\n", config.out.c_str());
        return 1;
    }

    // The device writes silence while it starts, before asking for sound:
    // those samples lead the recording.
    const std::uint64_t block = stamps.back().frame - stamps[stamps.size() - 2].frame;
    const long lead = static_cast<long>(y.size()) - static_cast<long>(stamps.back().frame + block);
    if (lead < 0) {
        std::fprintf(stderr, "zd_audio_measure: the recording is shorter than what was rendered\n");
        return 1;
    }
    for (SynthStamp& s : stamps) s.frame += static_cast<std::uint64_t>(lead);

    // The disk writer's own pace: samples taken per second of the system clock.
    const SynthStamp& a = stamps[stamps.size() / 5];
    const SynthStamp& b = stamps.back();
    const double pace = (b.frame - a.frame) / ((b.clock - a.clock) * kToneTickSeconds);
    double correction = 0;
    for (std::size_t i = stamps.size() / 5; i < stamps.size(); ++i) correction += stamps[i].rate;
    correction /= static_cast<double>(stamps.size() - stamps.size() / 5);
    sum.paceOff = pace / rate - 1;
    sum.correction = correction;

    if (print) {
        std::printf("recording: %s, %zu samples at %d Hz (%.1f s), device blocks of %d samples\n", config.out.c_str(),
                    y.size(), rate, static_cast<double>(y.size()) / rate, config.block);
        std::printf("device pace: %.1f samples per second of the system clock (%+.3f %% from nominal%s); the sound's "
                    "clock following corrected its rate by %+.3f %% on average\n",
                    pace, 100 * (pace / rate - 1),
                    std::isnan(config.clock) ? ", the disk writer's own"
                                             : (", " + std::to_string(std::lround(100 * config.clock)) + " % asked").c_str(),
                    100 * correction);
        std::printf("times below are taken at the device's pace, as its listener hears them\n");
    }

    bool ok = true;
    const double noteSeconds = 123 * kToneTickSeconds;

    // The game's side: a tone that starts after the previous one ended, because
    // the game thread woke too late to queue it in time (a loaded machine).
    int gameGaps = 0;
    double gameGapLongest = 0;
    for (const Run& run : runs)
        for (std::size_t i = 1; i < run.tones.size(); ++i) {
            const double gap = run.tones[i].start - (run.tones[i - 1].start + run.tones[i - 1].ticks);
            if (gap > 1e-9) {
                ++gameGaps;
                gameGapLongest = std::max(gameGapLongest, gap);
            }
        }
    sum.late = late_tones(stamps);
    if (print)
        std::printf("tone clock: %d tones queued after the previous one had ended (longest gap %.3f ms); %d handed on "
                    "after the sound had passed their start\n",
                    gameGaps, ms(gameGapLongest * kToneTickSeconds), sum.late);

    const Run& tuneRun = runs[0];
    sum.jumps = timeline_jumps(stamps, rate, tuneRun.tones.front().start,
                               tuneRun.tones.back().start + tuneRun.tones.back().ticks);
    const RunResult tune = analyse_run(tuneRun, y, rate, pace, stamps, 123);
    if (!tune.found || tune.notes.empty()) {
        if (print) std::printf("title tune: not found in the recording\n");
        ok = false;
    } else {
        double worst = 0, total = 0;
        for (const double n : tune.notes) {
            worst = std::max(worst, std::fabs(n / noteSeconds - 1));
            total += n;
        }
        const double tempo = total / tune.notes.size() / noteSeconds - 1;
        sum.measured = true;
        sum.tempo = tempo;
        sum.worstNote = worst;
        sum.sweepPitch = tune.sweepMeanRel;
        sum.notes = static_cast<int>(tune.notes.size());
        sum.silence = tune.longestSilence;
        sum.unmatched = tune.unmatched;
        if (print) {
            std::printf("title tune: %zu notes of 123 one-tick tones (%.3f ms each on the tone clock)\n",
                        tune.notes.size(), ms(noteSeconds));
            std::printf("  tempo: mean note %.3f ms, error %+.4f %%; worst single note %.4f %% off\n",
                        ms(total / tune.notes.size()), 100 * tempo, 100 * worst);
            std::printf("  pitch: %d half cycles against the tones under them: mean error %+.4f %%, mean |error| %.3f "
                        "Hz, max |error| %.3f Hz\n",
                        tune.halfCycles, 100 * tune.pitchMeanRel, tune.pitchMeanAbs, tune.pitchMax);
            std::printf("  pitch over each of %d sweeps: mean error %+.4f %%, worst %.4f %%\n", tune.sweeps,
                        100 * tune.sweepMeanRel, 100 * tune.sweepMaxRel);
            std::printf("  longest silence between tones beyond the tone clock's: %.2f samples (%.4f ms); crossings "
                        "unaccounted for: %d; the sound's timeline jumped %d times\n",
                        tune.longestSilence * pace, ms(tune.longestSilence), tune.unmatched, sum.jumps);
        }
        if (std::fabs(tempo) > 0.001 || std::fabs(tune.sweepMeanRel) > 0.01) ok = false;
        if (tune.notes.size() < static_cast<std::size_t>(config.notes)) ok = false;
    }
    if (dropout(sum)) ok = false;

    for (std::size_t i = 1; i < runs.size() && print; ++i) {
        const Run& run = runs[i];
        if (std::strcmp(run.what, "single tone") == 0) continue;
        const RunResult r = analyse_run(run, y, rate, pace, stamps, 0);
        if (!r.found) {
            std::printf("%s: not found in the recording\n", run.what);
            ok = false;
            continue;
        }
        const double want = 21 * kToneTickSeconds;
        std::printf("%s: 21 tones in %.3f ms (%+.3f %%), caller held %.1f ticks, pitch mean |error| %.3f Hz, "
                    "longest silence %.2f samples\n",
                    run.what, ms(r.length), 100 * (r.length / want - 1), run.hold, r.pitchMeanAbs,
                    r.longestSilence * pace);
    }

    // Latency: from the play_tone call to the tone's first sample leaving for
    // the device, over every run (each starts from silence).
    std::vector<double> latency;
    for (const Run& run : runs) {
        const RunResult r = analyse_run(run, y, rate, pace, stamps, 0);
        if (!r.found) continue;
        latency.push_back(ms((output_ticks(stamps, r.onset, pace) - run.firstCall) * kToneTickSeconds));
    }
    if (!latency.empty()) {
        std::sort(latency.begin(), latency.end());
        double total = 0;
        for (const double l : latency) total += l;
        sum.latencyMean = total / latency.size();
        sum.latencyMax = latency.back();
        if (print)
            std::printf("latency, play_tone to first sample: min %.2f ms, mean %.2f ms, max %.2f ms over %zu tones "
                        "started from silence (a real device adds its own buffer)\n",
                        latency.front(), sum.latencyMean, latency.back(), latency.size());
    }

    // Clicks: sample steps beyond what one clean edge of the wave makes.
    const double edge = clean_edge_step(rate);
    double biggest = 0;
    long clicks = 0;
    for (std::size_t i = 1; i < y.size(); ++i) {
        const double step = std::fabs(double(y[i]) - y[i - 1]);
        biggest = std::max(biggest, step);
        if (step > 1.05 * edge + 2.0 / 32768) ++clicks;
    }
    sum.clicks = clicks;
    if (print)
        std::printf("clicks: %ld samples step further than a clean edge (largest step %.4f, clean edge %.4f)\n", clicks,
                    biggest, edge);
    if (clicks > 0) ok = false;
    sum.ok = ok;
    return ok ? 0 : 1;
}

void print_summary(const Summary& s, int own) {
    char asked[32];
    if (std::isnan(s.asked)) std::snprintf(asked, sizeof asked, "its own");
    else std::snprintf(asked, sizeof asked, "%+.0f %%", 100 * s.asked);
    std::printf("  %5d%s  %-8s %+7.2f %%  %+8.2f %%", s.block, s.block == own ? "*" : " ", asked, 100 * s.paceOff,
                100 * s.correction);
    if (!s.measured) {
        std::printf("  the tune was not found in the recording  FAIL\n");
        return;
    }
    std::printf("  %+8.4f %%  %7.4f %%  %+8.4f %%  %3d/%-3d  %5d  %8.4f  %4d  %6ld  %4d  %6.1f  %s\n", 100 * s.tempo,
                100 * s.worstNote, 100 * s.sweepPitch, s.notes, s.notesPlayed, s.jumps, ms(s.silence), s.unmatched,
                s.clicks, s.late, s.latencyMax, s.ok ? "ok" : "FAIL");
}

// Every block size against every clock, each in a child process of its own
// (SDL's audio is one device a process), all at once: they mostly sleep.
// The clocks asked for are 9 % off, so that the ones measured, which land
// a little either side, are all at least the 8 % a device may be off.
constexpr double kClockOff = 0.09;
int measure_all(int notes) {
    const int own = WindowOptions{}.audioFrames;
    std::vector<int> blocks = {own};
    for (const int b : {256, 512, 1024, 2048, 4096})
        if (b != own) blocks.push_back(b);
    const std::string scratch = os::make_scratch_folder("zd_audio_measure");
    if (scratch.empty()) return 1;
    std::vector<Config> configs;
    for (const int b : blocks)
        for (const double clock : {std::nan(""), -kClockOff, kClockOff}) {
            Config c;
            c.block = b;
            c.clock = clock;
            c.notes = notes;
            c.out = os::join_path(scratch, std::to_string(configs.size()) + ".raw");
            configs.push_back(c);
        }
    std::vector<os::Child> children;
    for (const Config& c : configs) {
        children.push_back(os::start_child([&c] {
            Summary s;
            measure(c, false, s);
            std::remove(c.out.c_str());
            return std::string(reinterpret_cast<const char*>(&s), sizeof s);
        }));
        if (children.back().process < 0) return 1;
    }
    const char* head = "  %6s  %-8s %9s  %10s  %10s  %9s  %10s  %7s  %5s  %8s  %4s  %6s  %4s  %6s\n";
    std::printf(head, "block", "clock", "pace", "correction", "tempo", "worst", "sweep", "notes", "jumps", "silence", "odd",
                "clicks", "late", "delay");
    std::printf(head, "", "asked", "measured", "mean", "", "note", "pitch", "", "", "ms", "", "", "tones", "ms");
    bool all = true;
    double worstTempo = 0, widestClock = 0;
    int dropouts = 0, late = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Summary s;
        std::string bytes;
        const bool got = os::finish_child(children[i], bytes) && bytes.size() == sizeof s;
        if (got) std::memcpy(&s, bytes.data(), sizeof s);
        if (!got) {
            s = Summary{};
            s.block = configs[i].block;
            s.asked = configs[i].clock;
        }
        print_summary(s, own);
        all = all && s.ok;
        if (s.measured) {
            worstTempo = std::max(worstTempo, std::fabs(s.tempo));
            widestClock = std::max(widestClock, std::fabs(s.paceOff));
            if (dropout(s)) ++dropouts;
            late += s.late;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    if (late > 0)
        std::printf("%d tones were handed on after the sound had passed their start: a lead too short for the block, "
                    "or game threads that woke late on a busy machine\n", late);
    std::printf("over %zu devices with clocks up to %.1f %% off: worst tempo %.4f %% (goal ≤ 0.1 %%), %d with a "
                "dropout (goal 0): %s\n",
                configs.size(), 100 * widestClock, 100 * worstTempo, dropouts, all ? "ok" : "FAILED");
    return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    bool check = false, all = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--notes" && i + 1 < argc) config.notes = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && i + 1 < argc)
            config.notes = std::max(1, static_cast<int>(std::ceil(std::atof(argv[++i]) / (123 * kToneTickSeconds))));
        else if (a == "--block" && i + 1 < argc) config.block = std::clamp(std::atoi(argv[++i]), 64, 4096);
        else if (a == "--clock" && i + 1 < argc) config.clock = std::atof(argv[++i]) / 100;
        else if (a == "--out" && i + 1 < argc) config.out = argv[++i];
        else if (a == "--check") check = true;
        else if (a == "--all") all = true;
        else {
            std::fprintf(stderr, "usage: zd_audio_measure [--notes N | --seconds S] [--block N] [--clock PERCENT] "
                                 "[--out FILE] [--check]\n       zd_audio_measure --all [--notes N | --seconds S]\n");
            return 2;
        }
    }
    if (all) return measure_all(config.notes);
    Summary s;
    const int status = measure(config, true, s);
    if (check && status != 0) {
        std::printf("FAILED\n");
        return 1;
    }
    return 0;
}
