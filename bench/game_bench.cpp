// Where a frame's time goes: the window repaint in its three typical cases,
// and a whole frame of play on the virtual host.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "rules/rules.h"
#include "run/game.h"
#include "run/run_state.h"
#include "platform/host.h"
#include "present/block_text.h"
#include "tests/support/test_support.h"

namespace {

// A level with something of every kind in view, in a scratch folder.
struct BenchLevel {
    Scratch scratch;
    std::string dir = scratch.dir();
    BenchLevel() {
        LevelDrawing level;
        level.objects.assign(9, std::string(201, '.'));
        level.tiles.assign(9, std::string(201, '.'));
        for (int col = 0; col < 201; ++col) {
            level.objects[8][col] = '#';
            if (col % 7 == 3) level.objects[7][col] = 'B';
            if (col % 11 == 5) level.objects[7][col] = '$';
            if (col % 23 == 9 && col < 200) level.objects[6][col] = 'L';
            if (col % 29 == 15) level.objects[7][col] = 'W';
            for (int row = 0; row < 8; ++row)
                if ((row + col) % 5 == 0) level.tiles[row][col] = '2';
            level.tiles[8][col] = '1';
        }
        level.objects[5][2] = '>';
        write_level(scratch, level);
        write_pictures(scratch);
        write_tune(scratch, {440});
    }
    ~BenchLevel() { std::filesystem::current_path("/"); }

    // Loaded, screen set up, first window drawn: the state of frame 1. The
    // pictures load as they come into view, so the run stays in the folder.
    void start() const {
        std::filesystem::current_path(dir);
        reset_run();
        use_virtual_host();
        observers.watch(Watcher::Probe, Observer{.title_shown = [] { push_key(Key{' ', 0}); }});
        start_game();
        run_frame();
    }
};

const BenchLevel& level() {
    static const BenchLevel l;
    return l;
}

void BM_DrawWindowNothingChanged(benchmark::State& state) {
    level().start();
    for (auto _ : state) draw_window();
}
BENCHMARK(BM_DrawWindowNothingChanged);

void BM_DrawWindowTwoCellsChanged(benchmark::State& state) {
    level().start();
    int16(&cells)[201][9] = game.objectLayer;
    bool right = false;
    for (auto _ : state) {
        // The player steps one cell and back: two positions change.
        const int from = right ? 3 : 2, to = right ? 2 : 3;
        cells[from][5] = Empty;
        cells[to][5] = PlayerRight;
        right = !right;
        draw_window();
    }
}
BENCHMARK(BM_DrawWindowTwoCellsChanged);

void BM_DrawWindowAfterCameraMove(benchmark::State& state) {
    level().start();
    bool ahead = false;
    for (auto _ : state) {
        game.cameraCol = static_cast<int16>(ahead ? 50 : 51);
        ahead = !ahead;
        draw_window();
    }
}
BENCHMARK(BM_DrawWindowAfterCameraMove);

// One frame of play without keys: the seven steps as the loop runs them.
void BM_FrameOfPlay(benchmark::State& state) {
    level().start();
    Snapshot start;
    save_snapshot(start);
    long frames = 0;
    for (auto _ : state) {
        if (++frames % 20000 == 0) restore_snapshot(start);  // keep the actors busy
        run_frame();
    }
}
BENCHMARK(BM_FrameOfPlay);

void BM_ReadLevel(benchmark::State& state) {
    level().start();
    for (auto _ : state) {
        reset_run(false);
        load_level();
    }
}
BENCHMARK(BM_ReadLevel);

void BM_BlockText(benchmark::State& state) {
    level().start();
    for (auto _ : state) draw_block_text(5, 6, "well done", 2, 22);
}
BENCHMARK(BM_BlockText);

}  // namespace
