// Rewind: what a minute of it holds in memory, and what one step back
// costs (restoring the keyframe before it and playing the game forward to
// it), on the shipped level with a player walking to and fro.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "player/rewind.h"
#include "run/game.h"
#include "run/run_state.h"
#include "run/timeline.h"
#include "platform/host.h"

namespace {

// The walk of bench/run.sh: off the start ledge to the first prize, then
// back and forth on the ground, ten lives kept.
KeyScript walking() {
    std::string text = "0 space\n";
    for (int f = 10; f < 70; f += 6) text += std::to_string(f) + " right\n";
    const char* pattern[] = {"left", "left", "left", "right", "right", "right", "right", "left"};
    int n = 0;
    for (int f = 70; f <= 400000; f += 6) text += std::to_string(f) + " " + pattern[n++ % 8] + "\n";
    return parse_key_script(text);
}

const KeyScript& keys() {
    static const KeyScript k = walking();
    return k;
}

RewindBuffer buffer;
SessionOptions session;

// Between frames, as the window's player does.
void note_point() { rewind_note_point(buffer); }

// A run on the virtual host played to `frames`, its rewind buffer full.
void play_to(long frames) {
    std::filesystem::current_path(ZD_GAME_DIR);
    reset_run(false);
    use_virtual_host();
    rewind_clear(buffer);
    session = SessionOptions{};
    session.replay = &keys();
    begin_session(session);
    begin_timeline();
    observers.watch(Watcher::Player, Observer{.frame_begin = note_point});
    start_game();
    while (sessionState.frame < frames) step_frame();
    rewind_note_point(buffer);
}

constexpr long kMinute = RewindBuffer::kSpan;

// Steps back one frame at a time over the whole minute: every distance
// from a keyframe comes up as often.
void BM_RewindStep(benchmark::State& state) {
    const long back = state.range(0);
    long steps = 0;
    play_to(2 * kMinute);
    for (auto _ : state) {
        if (sessionState.frame - back < rewind_reach(buffer)) {
            state.PauseTiming();
            play_to(2 * kMinute);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(rewind_step(buffer, back));
        ++steps;
    }
    state.counters["frame_ms"] = 1000.0 / 70;
    state.SetLabel("frames back a step: " + std::to_string(back));
}
BENCHMARK(BM_RewindStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The buffer after two minutes of play: it keeps the last one.
void BM_RewindMemoryForAMinute(benchmark::State& state) {
    for (auto _ : state) play_to(2 * kMinute);
    state.counters["MB"] = static_cast<double>(rewind_bytes(buffer)) / (1024.0 * 1024.0);
    state.counters["keyframes"] = static_cast<double>(buffer.keyframes.size());
    state.counters["snapshot_KB"] = sizeof(Snapshot) / 1024.0;
    state.counters["reach_s"] = static_cast<double>(sessionState.frame - rewind_reach(buffer)) / 70.0;
}
BENCHMARK(BM_RewindMemoryForAMinute)->Iterations(1)->Unit(benchmark::kMillisecond);

// The worst step: to the frame just before a keyframe, the most to play.
void BM_RewindStepWorst(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        play_to(2 * kMinute - 1);  // one past a keyframe would be the best case
        while ((sessionState.frame - 1) % RewindBuffer::kEvery != RewindBuffer::kEvery - 1) rewind_step(buffer, 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(rewind_step(buffer, 1));
    }
}
BENCHMARK(BM_RewindStepWorst)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
