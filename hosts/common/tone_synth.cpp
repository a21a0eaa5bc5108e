#include "hosts/common/tone_synth.h"

#include <algorithm>
#include <cmath>

#include "platform/machine.h"

// ---------------------------------------------------------------- FIFO

bool ToneFifo::push(const ToneCommand& command) {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kSize) return false;
    slots_[tail & (kSize - 1)] = command;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

bool ToneFifo::pop(ToneCommand& command) {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    command = slots_[head & (kSize - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
}

// ---------------------------------------------------------------- band-limited step

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kStepResolution = 256;  // table points per sample
constexpr int kStepPoints = 2 * kBlepHalfWidth * kStepResolution + 1;

// The integral of a Blackman-windowed sinc, rising from 0 at -H to exactly 1
// at +H. Its cut-off sits below Nyquist so the folded harmonics of even the
// highest tones land in the window's stop band.
struct StepTable {
    double value[kStepPoints];
    StepTable() {
        constexpr double cutoff = 0.40;  // of the sample rate
        constexpr int sub = 4;           // integration steps per table point
        const double h = 1.0 / (kStepResolution * sub);
        auto kernel = [&](double x) {
            const double w = (x + kBlepHalfWidth) / (2.0 * kBlepHalfWidth);
            const double window = 0.42 - 0.5 * std::cos(2 * kPi * w) + 0.08 * std::cos(4 * kPi * w);
            const double a = 2 * cutoff * x;
            const double sinc = a == 0 ? 1.0 : std::sin(kPi * a) / (kPi * a);
            return 2 * cutoff * sinc * window;
        };
        double total = 0;
        value[0] = 0;
        for (int i = 1; i < kStepPoints; ++i) {
            const double x0 = -kBlepHalfWidth + static_cast<double>(i - 1) / kStepResolution;
            for (int s = 0; s < sub; ++s) {  // Simpson over each sub-step
                const double a = x0 + s * h;
                total += h / 6 * (kernel(a) + 4 * kernel(a + h / 2) + kernel(a + h));
            }
            value[i] = total;
        }
        for (double& v : value) v /= total;
        value[kStepPoints - 1] = 1.0;
    }
    // At x samples from the edge (delay removed).
    double at(double x) const {
        const double p = (x + kBlepHalfWidth) * kStepResolution;
        if (p <= 0) return 0;
        if (p >= kStepPoints - 1) return 1;
        const int i = static_cast<int>(p);
        const double f = p - i;
        return value[i] + (value[i + 1] - value[i]) * f;
    }
};

const StepTable& step_table() {
    static const StepTable table;
    return table;
}

}  // namespace

// ---------------------------------------------------------------- synth

double lead_ticks(int samples, int rate, double slack) {
    return (static_cast<double>(samples) / rate * (1 + kRateCorrectionLimit) + slack) / kToneTickSeconds;
}

ToneSynth::ToneSynth(const SynthSettings& settings) : settings_(settings) {
    nominalDt_ = 1.0 / (settings_.rate * kToneTickSeconds);
    dt_ = nominalDt_;
    step_table();
    const double rate = settings_.rate;
    if (settings_.highPassHz > 0) {
        highPass_ = true;
        hpA_ = 1.0 / (1.0 + 2 * kPi * settings_.highPassHz / rate);
    }
    if (settings_.lowPassHz > 0) {  // Butterworth, two poles, below Nyquist on any device
        lowPass_ = true;
        const double k = std::tan(kPi * std::min(settings_.lowPassHz, 0.45 * rate) / rate);
        const double q = std::sqrt(0.5);
        const double norm = 1 / (1 + k / q + k * k);
        lpB0_ = k * k * norm;
        lpB1_ = 2 * lpB0_;
        lpB2_ = lpB0_;
        lpA1_ = 2 * (k * k - 1) * norm;
        lpA2_ = (1 - k / q + k * k) * norm;
    }
}

void ToneSynth::queue(int16 frequency, int ticks, double start) {
    if (!fifo_.push(ToneCommand{std::max<int16>(frequency, 1), ticks, start, false}))
        droppedTones_.fetch_add(1, std::memory_order_relaxed);
}

void ToneSynth::silence() { fifo_.push(ToneCommand{0, 0, 0, true}); }

void ToneSynth::log_stamps(std::vector<SynthStamp>* log, std::size_t capacity) {
    stamps_ = log;
    stampCapacity_ = capacity;
}

void ToneSynth::take_commands() {
    ToneCommand c;
    while (fifo_.pop(c)) {
        if (c.silence) {
            queueCount_ = 0;
            if (active_) stop_at(0);
            continue;
        }
        if (c.ticks <= 0) continue;
        if (queueCount_ == kQueueSize) {
            droppedTones_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        queue_[(queueHead_ + queueCount_) % kQueueSize] = Pending{c.frequency, c.ticks, c.start};
        ++queueCount_;
    }
}

// Keeps the sound `leadTicks` behind the tone clock. The device's clock is
// not the system's: a slow proportional-integral correction of the sample
// rate follows the drift without audible pitch change, and a jump (start,
// a stalled device) is taken at once.
void ToneSynth::follow_clock(int count, double clock) {
    if (std::isnan(clock)) {
        dt_ = nominalDt_;
        return;
    }
    const double block = count * nominalDt_;
    const double target = clock - settings_.leadTicks - extra_;
    const double snapLimit = std::max(4 * block, 30.0);
    constexpr double kp = 0.02, ki = kp * kp / 4, limit = kRateCorrectionLimit;  // critically damped
    if (!locked_ || std::fabs(target - timeline_) > snapLimit) {
        if (locked_) ++clockSnaps_;
        locked_ = true;
        seeded_ = false;
        lockClock_ = clock;
        lockFrame_ = frame_;
        timeline_ = target;
        integral_ = 0;
        smoothed_ = 0;
        for (double& e : recent_) e = 0;
        lastClock_ = clock;
        paced_ = 0;
        deficit_ = 0;
        dt_ = nominalDt_;
        return;
    }
    // Half a second after locking, the device's rate is known well enough to
    // start the correction there rather than wait for it to build up.
    const double elapsed = clock - lockClock_;
    if (!seeded_ && elapsed * kToneTickSeconds >= 0.5 && frame_ > lockFrame_) {
        seeded_ = true;
        integral_ = std::clamp(elapsed / ((frame_ - lockFrame_) * nominalDt_) - 1, -limit, limit);
    }
    // A callback that runs late says the sound lags when it does not; the
    // correction follows the error's average over about ten blocks.
    const double error = (target - timeline_) / block;
    smoothed_ += 0.1 * (error - smoothed_);

    // Some devices ask for several blocks at once (a sound server's larger
    // period). A block asked for early needs its tones early: the sound then
    // trails the clock by that much more. Taken at once while nothing sounds,
    // so the tune never slows to make room; forgotten slowly. Early is
    // against the device's own pace between blocks, so a clock that merely
    // runs fast or slow, or the correction catching up with it, is not early.
    const double step = (clock - lastClock_) / count;  // ticks a sample
    lastClock_ = clock;
    pace_ = paced_++ == 0 ? step : pace_ + 0.1 * (step - pace_);
    deficit_ = std::max(0.0, deficit_ + (pace_ - step) * count);
    recent_[recentAt_++ % kRecent] = deficit_;
    double early = 0;
    for (const double d : recent_) early = std::max(early, d);
    if (early > extra_) {
        extra_ = std::min(early * 1.25, 100 / (kToneTickSeconds * 1000));  // at most 100 ms
        if (!active_ && queueCount_ == 0) {
            timeline_ = clock - settings_.leadTicks - extra_;
            smoothed_ = 0;
            for (double& e : recent_) e = 0;
        }
    } else {
        extra_ *= 1 - 1e-4;
    }
    integral_ = std::clamp(integral_ + ki * error, -limit, limit);
    dt_ = nominalDt_ * (1 + std::clamp(integral_ + kp * smoothed_, -limit, limit));
}

// A level change of `delta` at `at` samples past the current one.
void ToneSynth::edge(double at, double delta) {
    const StepTable& table = step_table();
    double previous = 0;
    for (int j = 1; j <= 2 * kBlepHalfWidth + 1; ++j) {
        const double value = table.at(j - kBlepHalfWidth - at);
        ring_[(frame_ + j) % kRing] += delta * (value - previous);
        previous = value;
    }
}

void ToneSynth::stop_at(double at) {
    edge(at, -level_);
    level_ = 0;
    active_ = false;
}

// Starts the oldest pending tone at `at` samples past the current one; a
// chained tone keeps the wave's phase, one after silence starts it afresh.
bool ToneSynth::begin_next(double at, bool chained) {
    if (queueCount_ == 0) return false;
    const Pending& p = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % kQueueSize;
    --queueCount_;
    frequency_ = p.frequency;
    remaining_ = p.ticks;
    nominalEnd_ = p.start + p.ticks;
    if (!chained) {
        phase_ = 0;
        edge(at, 1 - level_);
        level_ = 1;
    }
    active_ = true;
    return true;
}

float ToneSynth::shape(double level) {
    double x = level;
    if (highPass_) {
        hpY_ = hpA_ * (hpY_ + x - hpX_);
        hpX_ = x;
        x = hpY_;
    }
    if (lowPass_) {
        const double y = lpB0_ * x + lpB1_ * lpX1_ + lpB2_ * lpX2_ - lpA1_ * lpY1_ - lpA2_ * lpY2_;
        lpX2_ = lpX1_;
        lpX1_ = x;
        lpY2_ = lpY1_;
        lpY1_ = y;
        x = y;
    }
    return static_cast<float>(x * settings_.volume);
}

void ToneSynth::render(float* out, int count, double clock) {
    take_commands();
    follow_clock(count, clock);
    if (stamps_ && stamps_->size() < stampCapacity_)
        stamps_->push_back(SynthStamp{frame_, clock, timeline_, dt_ / nominalDt_ - 1});

    const double cyclesPerTick = kToneTickSeconds;  // times Hz gives cycles per tick
    for (int n = 0; n < count; ++n) {
        double& slot = ring_[frame_ % kRing];
        sum_ += slot;
        slot = 0;
        out[n] = shape(sum_);

        // Everything that happens in the sample period [n, n + 1).
        double t = 0;
        for (;;) {
            const double room = 1 - t;
            if (active_) {
                const double inc = frequency_ * cyclesPerTick * dt_;  // cycles per sample
                const double toEnd = std::max(remaining_, 0.0) / dt_;
                const double edgePhase = phase_ < 0.5 ? 0.5 : 1.0;
                const double toEdge = (edgePhase - phase_) / inc;
                // An edge or an end exactly on the sample boundary is taken
                // here, so the phase never steps over an edge unseen.
                if (toEdge <= room && toEdge <= toEnd) {
                    t += toEdge;
                    remaining_ -= toEdge * dt_;
                    phase_ = edgePhase == 1.0 ? 0.0 : 0.5;
                    const double level = phase_ < 0.5 ? 1.0 : -1.0;
                    edge(t, level - level_);
                    level_ = level;
                    continue;
                }
                if (toEnd <= room) {
                    t += toEnd;
                    phase_ += toEnd * inc;
                    if (phase_ >= 1) phase_ -= 1;
                    const double end = nominalEnd_;
                    const bool chained = queueCount_ > 0 && queue_[queueHead_].start <= end + 1e-6;
                    if (chained) begin_next(t, true);
                    else stop_at(t);
                    continue;
                }
                phase_ += room * inc;
                if (phase_ >= 1) phase_ -= 1;
                remaining_ -= room * dt_;
                break;
            }
            if (queueCount_ == 0) break;
            // A tone after silence starts at its own time, or now if that passed.
            const double at = (queue_[queueHead_].start - (timeline_ + (n + t) * dt_)) / dt_;
            if (at >= room) break;
            if (at < -1) ++lateStarts_;
            t += std::max(at, 0.0);
            begin_next(t, false);
        }
        ++frame_;
    }
    timeline_ += count * dt_;
}

bool outside_tone_start(double& next, int ticks, double now, double& start) {
    constexpr double kAheadTicks = 20;
    if (next > now + kAheadTicks) return false;
    start = next = std::max(next, now);
    next += ticks;
    return true;
}

void queue_outside_tone(ToneSynth& synth, double& next, int16 frequency, int ticks, double now) {
    double start = 0;
    if (outside_tone_start(next, ticks, now, start)) synth.queue(frequency, ticks, start);
}
