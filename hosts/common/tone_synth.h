// The tone generator's sound, free of any audio library: queued tones become
// a band-limited square wave, back to back with continuous phase, shaped like
// a small speaker. The game thread queues, the audio thread renders; the only
// thing they share is a lock-free single-producer/single-consumer FIFO.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct ToneCommand {
    int16 frequency = 0;
    int ticks = 0;
    double start = 0;  // on the tone clock, in ticks
    bool silence = false;  // drop everything queued and stop at once
};

// Single producer, single consumer; neither side ever blocks.
class ToneFifo {
  public:
    bool push(const ToneCommand& command);  // false when full
    bool pop(ToneCommand& command);         // false when empty

  private:
    static constexpr std::uint32_t kSize = 256;  // a power of two
    ToneCommand slots_[kSize];
    std::atomic<std::uint32_t> head_{0};  // next to pop, written by the consumer
    std::atomic<std::uint32_t> tail_{0};  // next to push, written by the producer
};

// How far the rate correction goes: a device's clock may run 8 % off its
// rate, and one that paces itself by sleeping (a disk writer, a dummy) a
// little more. The correction settles where the device runs, so the pitch
// heard is right.
constexpr double kRateCorrectionLimit = 0.12;

// How far the sound must trail the tone clock on a device that asks for
// `samples` at a time at `rate`: a whole block, which the correction of a
// slow device stretches over up to kRateCorrectionLimit more of the clock,
// and `slack` seconds for the game thread to wake late. In ticks.
double lead_ticks(int samples, int rate, double slack);

struct SynthSettings {
    int rate = 48000;
    double volume = 0.2;        // peak of the square wave; full scale would hurt
    double highPassHz = 50;     // 0 turns the filter off
    double lowPassHz = 8000;    // 0 turns the filter off
    double leadTicks = 10;      // how far the sound trails the tone clock
};

// One entry per rendered block, for measuring the audio path.
struct SynthStamp {
    std::uint64_t frame;  // index of the block's first sample
    double clock;         // tone clock when the block was asked for
    double timeline;      // tone clock time the block's first sample plays
    double rate;          // rate correction applied, 0 = nominal
};

class ToneSynth {
  public:
    explicit ToneSynth(const SynthSettings& settings = {});

    // Game thread.
    void queue(int16 frequency, int ticks, double start);
    void silence();

    // Audio thread: the next `count` samples. `clock` is the tone clock now;
    // the sound then follows it `leadTicks` behind, absorbing the device's
    // own clock drift. A NaN clock free-runs at the nominal rate from 0.
    void render(float* out, int count, double clock);

    // Every block's stamp goes here until it holds `capacity` (audio thread
    // only; read it once rendering has stopped).
    void log_stamps(std::vector<SynthStamp>* log, std::size_t capacity);
    // Tones that began later than their start because they arrived late.
    int late_starts() const { return lateStarts_; }
    // Times the sound jumped to catch up with the clock.
    int clock_snaps() const { return clockSnaps_; }
    // Tones lost for want of room, in the hand-off or the queue.
    int dropped_tones() const { return droppedTones_.load(std::memory_order_relaxed); }
    double samples_per_tick() const { return 1.0 / nominalDt_; }
    // How far the sound trails the tone clock now, in ticks.
    double lead() const { return settings_.leadTicks + extra_; }

  private:
    struct Pending {
        int16 frequency;
        int ticks;
        double start;
    };

    void take_commands();
    void follow_clock(int count, double clock);
    void edge(double at, double delta);
    bool begin_next(double at, bool chained);
    void stop_at(double at);
    float shape(double level);

    SynthSettings settings_;
    ToneFifo fifo_;

    // Pending tones, oldest first: one-tick tones for as long as the sound
    // trails the clock on the largest block (about 110 ms), and the game's
    // clock runs ahead of the real one, several times over.
    static constexpr int kQueueSize = 256;
    Pending queue_[kQueueSize];
    int queueHead_ = 0;
    int queueCount_ = 0;

    // The tone sounding.
    bool active_ = false;
    double frequency_ = 0;
    double remaining_ = 0;    // ticks still to sound
    double nominalEnd_ = 0;   // where it ends on the tone clock
    double phase_ = 0;        // cycles, [0, 1): high in the first half
    double level_ = 0;        // +1, -1, or 0 when silent

    // Band-limited steps not yet fully output, and the running level.
    static constexpr int kRing = 64;
    double ring_[kRing] = {};
    std::uint64_t frame_ = 0;
    double sum_ = 0;

    // Timeline: tone clock time of the next sample, and ticks per sample.
    double nominalDt_;
    double timeline_ = 0;
    double dt_;
    bool locked_ = false;
    double integral_ = 0;
    double smoothed_ = 0;       // the position error, freed of callback jitter
    double extra_ = 0;          // more lead for devices that ask for blocks early
    static constexpr int kRecent = 8;
    double recent_[kRecent] = {};  // how early the last blocks were asked for, in ticks
    unsigned recentAt_ = 0;
    double lastClock_ = 0;      // the clock the last block was asked for at
    double pace_ = 0;           // the clock's average advance between blocks, a sample
    long paced_ = 0;            // blocks since locking
    double deficit_ = 0;        // how far the clock runs behind that pace now
    bool seeded_ = false;       // the device's rate measured once after locking
    double lockClock_ = 0;
    std::uint64_t lockFrame_ = 0;

    // Speaker shape.
    double hpA_ = 0, hpX_ = 0, hpY_ = 0;
    double lpB0_ = 1, lpB1_ = 0, lpB2_ = 0, lpA1_ = 0, lpA2_ = 0;
    double lpX1_ = 0, lpX2_ = 0, lpY1_ = 0, lpY2_ = 0;
    bool highPass_ = false, lowPass_ = false;

    std::vector<SynthStamp>* stamps_ = nullptr;
    std::size_t stampCapacity_ = 0;
    int lateStarts_ = 0;
    int clockSnaps_ = 0;
    std::atomic<int> droppedTones_{0};  // counted by both threads
};

// Half the width of the band-limited step, in samples: the delay it adds.
constexpr int kBlepHalfWidth = 16;

// Tones from outside the game's queue (a rewind's), one after the other
// from `next`, the tone clock where the last ended, but no more than a frame
// or two ahead of `now`, so their sound keeps up with the picture.
void queue_outside_tone(ToneSynth& synth, double& next, int16 frequency, int ticks, double now);
// The same for a host whose synthesizer is elsewhere: where the tone starts,
// or false when it is dropped.
bool outside_tone_start(double& next, int ticks, double now, double& start);
