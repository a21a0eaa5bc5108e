// What a present costs the real window host, by how much of the picture
// changed: the host's own code, in whichever way it presents on this
// display (ZD_PRESENT=surface or renderer chooses, as for the game).
//
// Needs a display: run under X (e.g. Xvfb).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"

namespace {

struct Shown {
    Shown() {
        WindowOptions o;
        o.mute = true;
        o.scale = 3;
        use_sdl_host(o);
        set_graphics_mode();
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) set_pixel(static_cast<int16>(x), static_cast<int16>(y), static_cast<int16>((x / 20 + y / 20) % 7 + 1));
        host.frame_end();  // the window appears, drawn whole
        host.wait_key_down(0.3);  // mapped and exposed
        host.frame_end();
    }
};

void show() {
    static Shown shown;
}

// Two 20x20 cells, as a walker's step changes them.
void BM_HostPresentTwoCells(benchmark::State& state) {
    show();
    int16 c = 9;
    for (auto _ : state) {
        c = c == 9 ? 10 : 9;
        fill_box(100, 120, 119, 139, c);
        fill_box(200, 40, 219, 59, c);
        host.frame_end();
    }
}
BENCHMARK(BM_HostPresentTwoCells)->UseRealTime();

// A camera move: the game's view anew, most of the picture.
void BM_HostPresentView(benchmark::State& state) {
    show();
    int shift = 0;
    for (auto _ : state) {
        ++shift;
        for (int y = 8; y < 192; ++y)
            for (int x = 68; x < 252; ++x)
                machine.screen[y][x] = static_cast<std::uint8_t>(((x + shift) / 20 + y / 20) % 7 + 1);
        ++machine.screenVersion;
        host.frame_end();
    }
}
BENCHMARK(BM_HostPresentView)->UseRealTime();

// Every pixel anew: the most a frame can cost.
void BM_HostPresentWhole(benchmark::State& state) {
    show();
    int16 c = 11;
    for (auto _ : state) {
        c = c == 11 ? 12 : 11;
        fill_box(0, 0, 319, 199, c);
        host.frame_end();
    }
}
BENCHMARK(BM_HostPresentWhole)->UseRealTime();

// A palette entry that a few pixels show, as a pulsing prize.
void BM_HostPresentPaletteStep(benchmark::State& state) {
    show();
    fill_box(0, 0, 319, 199, 1);
    fill_box(150, 90, 169, 109, 13);
    host.frame_end();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 64;
        set_palette_entry(13, step);
        host.frame_end();
    }
}
BENCHMARK(BM_HostPresentPaletteStep)->UseRealTime();

// The screen drawn again the same: found unchanged, nothing sent.
void BM_HostPresentSameAgain(benchmark::State& state) {
    show();
    for (auto _ : state) {
        fill_box(100, 120, 119, 139, machine.screen[120][100]);
        host.frame_end();
    }
}
BENCHMARK(BM_HostPresentSameAgain)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    sdl_host_shutdown();
    benchmark::Shutdown();
    return 0;
}
