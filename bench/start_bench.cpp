// What a headless run pays before its first frame, on the shipped game:
// the level read, the palette, the title drawn and its tune's first note,
// which the title key ends. In virtual time it takes no time at all.
#include <benchmark/benchmark.h>

#include "run/game.h"
#include "run/run_state.h"
#include "platform/host.h"

namespace {

void BM_StartUpAndTitle(benchmark::State& state) {
    for (auto _ : state) {
        reset_run();
        gameFileSource = GameFileSource{ZD_GAME_DIR};
        use_virtual_host();
        observers.watch(Watcher::Probe, Observer{.title_shown = [] { push_key(Key{' ', 0}); }});
        start_game();
    }
    reset_run();
}
BENCHMARK(BM_StartUpAndTitle)->Unit(benchmark::kMicrosecond);

}  // namespace
