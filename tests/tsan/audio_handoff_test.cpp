// The game thread queues and silences tones while SDL's audio thread renders
// them. Under ThreadSanitizer this is the hand-off that must show no race.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "tests/support/environment.h"

namespace {

TEST(AudioHandOff, TonesQueuedAndSilencedWhileTheCallbackRuns) {
    set_test_env("SDL_VIDEODRIVER", "dummy");
    set_test_env("SDL_AUDIODRIVER", "dummy");
    machine = Machine{};
    std::vector<SynthStamp> stamps;
    sdl_host_log_audio(&stamps, 1 << 16);
    use_sdl_host(WindowOptions{});
    if (sdl_host_audio_rate() == 0) {
        sdl_host_shutdown();
        GTEST_SKIP() << "SDL's dummy audio driver did not open";
    }
    // Sweeps as the game plays them, each round cut short the way the end of
    // the game or a fatal error silences the generator.
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 120; ++i) play_tone(static_cast<int16>(300 + 5 * (i % 40)), 0.03f);
        if (round % 2 == 1) host.silence();
        host.wait_until(host.now() + 20);
    }
    sdl_host_shutdown();
    EXPECT_FALSE(stamps.empty()) << "the audio callback never ran";
}

}  // namespace
