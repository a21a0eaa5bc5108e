// The window's game clock: short waits, and frames nobody sees, run a little
// ahead of the real clock, a few to a wake, and what they queue keeps its
// time on the game's clock.
#include <gtest/gtest.h>

#include <SDL.h>
#ifdef __linux__
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_rooms.h"
#include "tests/support/environment.h"

namespace {

using sdlhost::kAudioRestAfter;

// The calling thread's sleeps so far: each wake is one. Only Linux counts
// them for a thread; elsewhere -1, and the count is the one check skipped.
long sleeps_so_far() {
#ifdef __linux__
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_nvcsw;
#else
    return -1;
#endif
}

double ahead_seconds() { return (host.now() - sdlhost::now_ticks()) * kToneTickSeconds; }

class GameClock : public ::testing::Test {
  protected:
    void SetUp() override {
        set_test_env("SDL_VIDEODRIVER", "dummy");
        set_test_env("SDL_AUDIODRIVER", "dummy");
        machine = Machine{};
        use_sdl_host(WindowOptions{});
        set_graphics_mode();
        host.frame_end();  // the window appears with graphics
    }
    void TearDown() override { sdl_host_shutdown(); }

    static void push_window_event(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
        host.wait_key_down(0);  // the host takes its events
    }
};

}  // namespace

TEST_F(GameClock, TheTitleTunesOneTickTonesAreQueuedAFewToAWake) {
    // 120 tones as the title plays them, a fifth of a second.
    const long before = sleeps_so_far();
    double mostAhead = 0;
    for (int i = 0; i < 120; ++i) {
        play_tone(static_cast<int16>(400 + i), 0.03f);
        mostAhead = std::max(mostAhead, ahead_seconds());
    }
    const long sleeps = sleeps_so_far() - before;
    EXPECT_LE(mostAhead, 0.010 + 1e-6) << "the game's clock ran too far ahead of the sound";
    EXPECT_LE(machine.toneCount, 3) << "the tone queue's rule no longer holds the caller";
    if (before < 0) GTEST_SKIP() << "the wakes: a thread's sleeps are counted on Linux only";
    EXPECT_LT(sleeps, 60) << "about one wake a tone, as when the game kept to the real clock";
}

TEST_F(GameClock, FramesNobodySeesRunAFewToAWakeEachOnItsOwnTime) {
    push_window_event(SDL_WINDOWEVENT_HIDDEN);
    host.frame_begin();
    host.frame_end();
    const double period = sdlhost::frame_period() / kToneTickSeconds;
    std::vector<double> starts;
    int aheadOfTime = 0, tonesOffTheirFrame = 0;
    double mostAhead = 0;
    const long before = sleeps_so_far();
    for (int frame = 0; frame < 42; ++frame) {  // 0.6 s
        host.frame_begin();
        starts.push_back(host.now());
        const bool ahead = ahead_seconds() > 0;
        mostAhead = std::max(mostAhead, ahead_seconds());
        play_tone(500, 0.03f);  // a one-tick effect, long over by the next frame
        if (ahead) {
            ++aheadOfTime;
            if (machine.tones[machine.toneCount - 1].start != starts.back()) ++tonesOffTheirFrame;
        }
        host.frame_end();
    }
    const long sleeps = sleeps_so_far() - before;
    if (before >= 0) {
        EXPECT_LT(sleeps, 21) << "a wake for every frame nobody sees";
    }
    EXPECT_GT(aheadOfTime, 0) << "no frame ran ahead of its time";
    EXPECT_LE(mostAhead, 0.100 + 1e-6);
    EXPECT_EQ(tonesOffTheirFrame, 0) << "a tone did not start at its frame's own time";
    // A frame that woke late is absorbed by the next, as in sight.
    for (std::size_t i = 1; i < starts.size(); ++i)
        ASSERT_GE(starts[i] - starts[0], static_cast<double>(i) * period * (1 - 1e-9))
            << "frame " << i << " began before its time on the game's clock";

    // Seen again, frames keep to the real clock.
    push_window_event(SDL_WINDOWEVENT_SHOWN);
    host.frame_begin();
    host.frame_begin();
    EXPECT_LE(ahead_seconds(), 0.0);
    if (before < 0) GTEST_SKIP() << "the wakes: a thread's sleeps are counted on Linux only";
}

TEST_F(GameClock, QuietAndUnseenTheSoundDeviceRestsAndTheNextToneOrASightWakesIt) {
    ASSERT_NE(sdlhost::audio_device(), 0u) << "no dummy sound device";
    struct Case {
        const char* wakes;
        bool byTone;
    };
    for (const Case c : {Case{"a tone", true}, Case{"the window seen again", false}}) {
        push_window_event(SDL_WINDOWEVENT_HIDDEN);
        sdlhost::set_quiet_from(host.now() - kAudioRestAfter / kToneTickSeconds);  // as after a quiet spell
        for (int frame = 0; frame < 14 && !sdlhost::audio_resting(); ++frame) {
            host.frame_begin();
            host.frame_end();
        }
        ASSERT_TRUE(sdlhost::audio_resting()) << "quiet and unseen, the device stayed open";
        EXPECT_EQ(sdlhost::audio_device(), 0u);
        EXPECT_NE(sdl_host_audio_rate(), 0) << "a resting device is not a missing one";
        if (c.byTone) {
            play_tone(440, 0.5f);
        } else {
            push_window_event(SDL_WINDOWEVENT_SHOWN);
            host.frame_begin();
        }
        EXPECT_FALSE(sdlhost::audio_resting()) << c.wakes;
        ASSERT_NE(sdlhost::audio_device(), 0u) << c.wakes;
        EXPECT_EQ(SDL_GetAudioDeviceStatus(sdlhost::audio_device()), SDL_AUDIO_PLAYING) << c.wakes;
        host.frame_end();
        push_window_event(SDL_WINDOWEVENT_SHOWN);
    }
    // In sight, however quiet, it stays open.
    sdlhost::set_quiet_from(host.now() - 10 * kAudioRestAfter / kToneTickSeconds);
    for (int frame = 0; frame < 14; ++frame) {
        host.frame_begin();
        host.frame_end();
    }
    EXPECT_FALSE(sdlhost::audio_resting());
}
