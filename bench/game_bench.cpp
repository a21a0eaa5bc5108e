// Where a frame's time goes: the window repaint in its three typical cases,
// and a whole frame of play on the virtual host.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/rules/rules.h"
#include "core/run/game.h"
#include "core/run/run_state.h"
#include "platform/host.h"
#include "present/block_text.h"

namespace {

// A level with something of every kind in view, in a scratch folder.
struct BenchLevel {
    std::string dir;
    BenchLevel() {
        char pattern[] = "/tmp/zd-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        auto write = [&](const std::string& name, const std::string& bytes) {
            std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        };
        std::string pln, obj;
        for (int col = 0; col < 201; ++col)
            for (int row = 0; row < 9; ++row) {
                int o = row == 8 ? 5 : 0;
                if (row == 7 && col % 7 == 3) o = 4;
                if (row == 7 && col % 11 == 5) o = 7;
                if (row == 6 && col % 23 == 9 && col < 200) o = 3;
                if (row == 7 && col % 29 == 15) o = 10;
                if (col == 2 && row == 5) o = 2;
                const int t = row == 8 ? 1 : (row + col) % 5 == 0 ? 2 : 0;
                pln += std::to_string(t) + "\r\n";
                obj += std::to_string(o) + "\r\n";
            }
        write("1.pln", pln);
        write("1.obj", obj);
        write("1.sng", "1\r\n440\r\n");
        for (int code = 1; code <= 10; ++code) {
            std::string spr;
            for (int i = 0; i < 441; ++i) spr += std::to_string(i % 4 ? 10 + code * 9 : 0) + ",";
            write(std::to_string(code) + ".spr", spr);
        }
        for (int code = 1; code <= 9; ++code) {
            std::string grd = {'\xFD', 0, 0, 0, 0, static_cast<char>(445 & 0xFF), static_cast<char>(445 >> 8),
                               static_cast<char>(168), 0, 21, 0};
            grd += std::string(441, static_cast<char>(20 + code));
            write(std::to_string(code) + ".GRD", grd);
        }
    }
    ~BenchLevel() {
        std::filesystem::current_path("/");
        std::filesystem::remove_all(dir);
    }

    // Loaded, screen set up, first window drawn: the state of frame 1. The
    // pictures load as they come into view, so the run stays in the folder.
    void start() const {
        std::filesystem::current_path(dir);
        reset_run();
        use_virtual_host();
        observers.title_shown = [] { push_key(Key{' ', 0}); };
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
