// The speaker's sound: band-limited, gapless, phase-continuous, and as long
// as the tone clock says.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/machine.h"
#include "hosts/common/tone_synth.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ToneIn {
    int16 frequency;
    int ticks;
    double start;
};

// The bare band-limited wave: no speaker filters, full level.
SynthSettings bare() {
    SynthSettings s;
    s.volume = 1;
    s.highPassHz = 0;
    s.lowPassHz = 0;
    return s;
}

std::vector<float> render(const std::vector<ToneIn>& tones, int samples, SynthSettings settings = bare()) {
    ToneSynth synth(settings);
    for (const ToneIn& t : tones) synth.queue(t.frequency, t.ticks, t.start);
    std::vector<float> out(samples);
    for (int at = 0; at < samples; at += 480)
        synth.render(out.data() + at, std::min(480, samples - at), std::nan(""));
    return out;
}

double samples_per_tick() { return 48000 * kToneTickSeconds; }

// Where the wave passes `level` going away from zero (or toward it), by
// linear interpolation between the samples around it: within 0.05 of a
// sample of a band-limited step's true time.
double crossing(const std::vector<float>& y, double level, int from, int step) {
    for (int i = from; i + step >= 0 && i + step < static_cast<int>(y.size()); i += step) {
        const double a = std::fabs(y[i]), b = std::fabs(y[i + step]);
        if ((a - level) * (b - level) <= 0 && a != b) return i + step * (level - a) / (b - a);
    }
    return -1;
}

// Zero crossings, each by interpolation.
std::vector<double> zero_crossings(const std::vector<float>& y, int from, int to) {
    std::vector<double> at;
    for (int i = from; i + 1 < to; ++i)
        if ((y[i] > 0) != (y[i + 1] > 0) && y[i] != y[i + 1]) at.push_back(i + y[i] / (y[i] - y[i + 1]));
    return at;
}

double goertzel(const std::vector<float>& y, double hz) {
    // Blackman-Harris window keeps the strong fundamental's leakage out.
    double re = 0, im = 0;
    const double n = static_cast<double>(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double p = 2 * kPi * i / n;
        const double window = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        re += y[i] * window * std::cos(2 * kPi * hz * i / 48000);
        im -= y[i] * window * std::sin(2 * kPi * hz * i / 48000);
    }
    return std::hypot(re, im);
}

}  // namespace

TEST(ToneSynth, BackToBackTonesOfOnePitchSoundAsOneTone) {
    // Split at a tick boundary that falls mid half-cycle, and at one that
    // falls mid sample: the phase carries over, nothing is lost or added.
    for (const int split : {3, 7, 11}) {
        const auto joined = render({{1000, split, 0}, {1000, 20 - split, static_cast<double>(split)}}, 2400);
        const auto whole = render({{1000, 20, 0}}, 2400);
        for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(joined[i], whole[i], 1e-9) << "split " << split << " at " << i;
    }
}

TEST(ToneSynth, ToneLastsItsTicksInSamples) {
    struct Case {
        int16 frequency;
        int ticks;
    };
    // Low pitches keep every edge of the wave away from the tone's end.
    for (const Case c : {Case{100, 1}, Case{100, 5}, Case{60, 11}, Case{41, 30}}) {
        const double length = c.ticks * samples_per_tick();
        const auto y = render({{c.frequency, c.ticks, 0}}, static_cast<int>(length) + 200);
        const double begin = crossing(y, 0.5, 0, 1);
        const double end = crossing(y, 0.5, static_cast<int>(y.size()) - 1, -1);
        EXPECT_NEAR(begin, kBlepHalfWidth, 0.05) << c.frequency << " Hz";
        EXPECT_NEAR(end - begin, length, 0.05) << c.frequency << " Hz, " << c.ticks << " ticks";
    }
}

TEST(ToneSynth, SweepOfOneTickTonesHasNoGapAndKeepsItsLength) {
    // A title-tune sweep: 41 one-tick tones climbing 1 Hz each, back to back.
    std::vector<ToneIn> sweep;
    for (int d = 0; d < 41; ++d) sweep.push_back({static_cast<int16>(600 + d), 1, static_cast<double>(d)});
    const double length = 41 * samples_per_tick();
    const auto y = render(sweep, static_cast<int>(length) + 200);

    const auto zeros = zero_crossings(y, kBlepHalfWidth + 2, static_cast<int>(kBlepHalfWidth + length - 2));
    ASSERT_GT(zeros.size(), 2u);
    const double longest = 48000.0 / (2 * 600);  // half a cycle of the lowest tone
    const double shortest = 48000.0 / (2 * 640);
    for (std::size_t i = 1; i < zeros.size(); ++i) {
        EXPECT_LE(zeros[i] - zeros[i - 1], longest + 0.05) << "gap before crossing " << i;
        EXPECT_GE(zeros[i] - zeros[i - 1], shortest - 0.05);
    }
    const double begin = crossing(y, 0.5, 0, 1);
    const double end = crossing(y, 0.5, static_cast<int>(y.size()) - 1, -1);
    EXPECT_NEAR(end - begin, length, 0.6);  // the last edge may sit close to the end
}

TEST(ToneSynth, ToneAfterTheQueueRanDryStartsAfterSilence) {
    const double spt = samples_per_tick();
    const auto y = render({{100, 5, 0}, {100, 5, 8}}, static_cast<int>(14 * spt));
    // Silence from 5 to 8 ticks, away from the band-limited steps' width.
    for (int i = static_cast<int>(5 * spt) + 2 * kBlepHalfWidth + 2; i < static_cast<int>(8 * spt); ++i)
        ASSERT_NEAR(y[i], 0, 1e-9) << "at " << i;
    EXPECT_NEAR(crossing(y, 0.5, static_cast<int>(7 * spt), 1), 8 * spt + kBlepHalfWidth, 0.05);
}

TEST(ToneSynth, SilenceStopsTheSoundAtOnce) {
    ToneSynth synth(bare());
    synth.queue(500, 1000, 0);
    std::vector<float> out(480);
    synth.render(out.data(), 480, std::nan(""));
    synth.silence();
    synth.render(out.data(), 480, std::nan(""));
    for (int i = 2 * kBlepHalfWidth + 2; i < 480; ++i) ASSERT_NEAR(out[i], 0, 1e-9) << "at " << i;
}

TEST(ToneSynth, SquareWaveIsBandLimited) {
    // A point-sampled 7001 Hz square folds its 5th, 7th, 9th and 11th
    // harmonics down to 12995, 1007, 15009 and 18989 Hz at -14 to -21 dB;
    // band-limited steps leave next to nothing there.
    const auto y = render({{7001, 1200, 0}}, 48000);
    const std::vector<float> steady(y.begin() + 4000, y.begin() + 36000);
    const double fundamental = goertzel(steady, 7001);
    for (const double alias : {12995.0, 1007.0, 15009.0, 18989.0})
        EXPECT_LT(20 * std::log10(goertzel(steady, alias) / fundamental), -60) << alias << " Hz";
    // The third harmonic of a lower tone is in band and stays.
    const auto low = render({{3001, 1200, 0}}, 48000);
    const std::vector<float> lowSteady(low.begin() + 4000, low.begin() + 36000);
    EXPECT_NEAR(20 * std::log10(goertzel(lowSteady, 9003) / goertzel(lowSteady, 3001)), -9.5, 1.0);
}

TEST(ToneSynth, DefaultSoundIsWellBelowFullScaleWithoutDrift) {
    const auto y = render({{440, 600, 0}}, 48000 * 2, SynthSettings{});
    double peak = 0, sum = 0;
    for (const float v : y) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    const int n = 48000;  // the last second, once the speaker settled
    for (int i = 0; i < n; ++i) sum += y[y.size() - n + i];
    EXPECT_LT(peak, 0.35);
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(std::fabs(sum / n), 0.01);  // no level creeps in
}

TEST(ToneSynth, SoundFollowsAClockThatRunsFastOrSlow) {
    // The device's clock differs from the system's by up to 8 per cent, and
    // it asks for blocks of 256 to 4096 samples; over a minute the sound
    // keeps `leadTicks` behind the tone clock without a jump.
    for (const int size : {256, 512, 4096})
        for (const double drift : {-0.08, -0.02, -0.001, 0.0, 0.001, 0.02, 0.08}) {
            SynthSettings settings;
            ToneSynth synth(settings);
            std::vector<SynthStamp> stamps;
            synth.log_stamps(&stamps, 1 << 20);
            std::vector<float> out(static_cast<std::size_t>(size));
            const double blockTicks = size / samples_per_tick() * (1 + drift);
            const int blocks = 60 * 48000 / size;
            for (int block = 0; block < blocks; ++block) synth.render(out.data(), size, 100 + block * blockTicks);
            EXPECT_EQ(synth.clock_snaps(), 0) << size << " " << drift;
            EXPECT_LT(synth.lead() - settings.leadTicks, 1.0) << size << " " << drift;  // a steady device needs little more
            // Within a fifth of a millisecond, or half a per cent of a long block.
            const double near = std::max(0.1, 0.005 * blockTicks);
            for (std::size_t i = stamps.size() * 2 / 3; i < stamps.size(); ++i)
                ASSERT_NEAR(stamps[i].clock - stamps[i].timeline, synth.lead(), near)
                    << size << " " << drift << " block " << i;
        }
}

TEST(ToneSynth, DeviceThatAsksForBlocksInBurstsGetsItsTonesInTime) {
    // A sound server with a period of four blocks asks for four at once.
    // The game queues each one-tick tone a tick before it starts, as
    // play_tone does; no tone may then arrive after its time.
    for (const int burst : {1, 4}) {
        ToneSynth synth(SynthSettings{});
        const double spt = samples_per_tick();
        const double blockTicks = 512 / spt;
        std::vector<float> out(512);
        double nextTone = 300;  // ticks: after the device settled, in silence
        for (int block = 0; block < 2000; ++block) {
            const double clock = (block / burst) * burst * blockTicks;  // the burst comes at once
            while (nextTone <= clock + 1 && nextTone < 3000) {
                synth.queue(600, 1, nextTone);
                nextTone += 1;
            }
            synth.render(out.data(), 512, clock);
        }
        EXPECT_EQ(synth.late_starts(), 0) << "bursts of " << burst;
        EXPECT_EQ(synth.clock_snaps(), 0) << "bursts of " << burst;
    }
}

TEST(ToneSynth, SlowOrFastDeviceWithLongBlocksGetsItsTonesInTime) {
    // On a device 9 % slow each block covers 9 % more of the tone clock
    // once the correction has caught up: the lead must hold a long block so
    // stretched, with the game queueing each one-tick tone a tick before it
    // starts, as play_tone does, or as far ahead as the window's game clock
    // may run (10 ms in its tone waits, 100 ms when nobody sees it).
    for (const double aheadSeconds : {0.0, 0.010, 0.100})
        for (const int size : {256, 4096})
            for (const double slow : {-0.09, 0.0, 0.09}) {
                SynthSettings settings;
                settings.leadTicks = lead_ticks(size, settings.rate, 0.005);
                ToneSynth synth(settings);
                const double blockTicks = size / samples_per_tick() / (1 - slow);
                const double ahead = 1 + aheadSeconds / kToneTickSeconds;
                std::vector<float> out(static_cast<std::size_t>(size));
                double nextTone = 600;  // ticks: after the device settled, in silence
                for (double clock = 0; clock < 4000; clock += blockTicks) {
                    while (nextTone <= clock + ahead && nextTone < 3600) {
                        synth.queue(600, 1, nextTone);
                        nextTone += 1;
                    }
                    synth.render(out.data(), size, clock);
                }
                const auto where = ::testing::Message() << size << " samples, " << slow << " slow, "
                                                        << aheadSeconds << " s ahead";
                EXPECT_EQ(synth.late_starts(), 0) << where;
                EXPECT_EQ(synth.clock_snaps(), 0) << where;
                EXPECT_EQ(synth.dropped_tones(), 0) << where;
            }
}

TEST(ToneSynth, ClockJumpIsTakenAtOnce) {
    ToneSynth synth(SynthSettings{});
    std::vector<SynthStamp> stamps;
    synth.log_stamps(&stamps, 100);
    std::vector<float> out(512);
    synth.render(out.data(), 512, 0);
    synth.render(out.data(), 512, 5000);  // the device stalled for seconds
    EXPECT_EQ(synth.clock_snaps(), 1);
    EXPECT_NEAR(stamps.back().timeline, 5000 - SynthSettings{}.leadTicks, 1e-9);
}

TEST(ToneSynth, TonesPlayAtTheirTimeBehindTheClock) {
    // On a steady clock a tone queued for tick 50 sounds when the timeline
    // reaches 50, that is leadTicks after the clock did.
    SynthSettings settings = bare();
    ToneSynth synth(settings);
    synth.queue(100, 10, 50);
    std::vector<float> out(512 * 20);
    const double blockTicks = 512 / samples_per_tick();
    for (int block = 0; block < 20; ++block) synth.render(out.data() + block * 512, 512, settings.leadTicks + block * blockTicks);
    EXPECT_NEAR(crossing(out, 0.5, 0, 1), 50 * samples_per_tick() + kBlepHalfWidth, 0.05);
}
