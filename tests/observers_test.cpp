// The marks of a run and who sees them, in what order, and a run sent on
// from another point while the game waits for a key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// Checks the order in which the marks of a run reach the host's hooks and the five watchers, and
// what changes once a run has been told to go on from another point. The callbacks append names to
// this one shared log, which says who was called but not for which mark. So a test clears the log
// before the mark it looks at and then compares the whole list.
std::vector<std::string> calls;

const char* const kWatcherNames[kWatchers] = {"start", "player", "timeline", "session", "probe"};

// The watcher's number is a template argument, so a plain function with no state of its own still
// knows whose name to log.
template <int W>
void note() {
    calls.push_back(kWatcherNames[W]);
}
template <int W>
void note_key(Key) {
    note<W>();
}
template <int W>
void note_tone(int16, int) {
    note<W>();
}
template <int W>
Observer noting() {
    // The places follow the order of Observer's fields. The sixth is handed a Key and the eighth a
    // tone's two numbers, so these two need the wrappers that drop their arguments.
    return Observer{note<W>, note<W>, note<W>, note<W>, note<W>, note_key<W>, note<W>, note_tone<W>, note<W>};
}

void host_note() { calls.push_back("host"); }

class Watchers : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_run();
        // Comes after fresh_run, so nothing logged by an earlier test or during the reset is left.
        calls.clear();
        host.level_loaded = host.title_shown = host.frame_begin = host.frame_end = host.program_ending = host_note;
        host.tone_queued = [](int16, int, double) { host_note(); };
    }
    void watch_all() {
        observers.watch(Watcher::Start, noting<0>());
        observers.watch(Watcher::Player, noting<1>());
        observers.watch(Watcher::Timeline, noting<2>());
        observers.watch(Watcher::Session, noting<3>());
        observers.watch(Watcher::Probe, noting<4>());
    }
};

TEST_F(Watchers, EveryMarkReachesTheHostThenEachWatcherInTheirOrder) {
    const std::vector<std::string> watchers{"start", "player", "timeline", "session", "probe"};
    std::vector<std::string> afterHost{"host"};
    afterHost.insert(afterHost.end(), watchers.begin(), watchers.end());
    // The rows share one run and their order counts: a key is pushed before the row that reads
    // one, and the row that ends the program comes last. SetUp gives the host no hook for the
    // three key marks, so their lists begin with the watchers.
    const struct {
        const char* mark;
        std::function<void()> make;
        std::vector<std::string> seen;
    } cases[] = {
        {"level loaded", mark_level_loaded, afterHost},
        {"title shown", mark_title_shown, afterHost},
        {"frame begin", mark_frame_begin, afterHost},
        {"frame end", mark_frame_end, afterHost},
        {"tone queued", [] { play_tone(440, 1); }, afterHost},
        {"key offered", [] { push_key(Key{'a', 0}); }, watchers},
        {"key read", [] { read_key(); }, watchers},
        {"key wait", [] { EXPECT_TRUE(mark_key_wait()); }, watchers},
        {"program ending", [] { EXPECT_THROW(end_program(), ProgramExit); }, afterHost},
    };
    watch_all();
    for (const auto& c : cases) {
        calls.clear();
        c.make();
        EXPECT_EQ(calls, c.seen) << c.mark;
    }
}

// What the run is sent on to: the point restored at the next frame's start.
int restores = 0;
void restore() {
    ++restores;
    calls.push_back("restore");
}

TEST_F(Watchers, ARunSentOnLeavesTheWaitAndRestoresItsPointWhenTheNextFrameBegins) {
    watch_all();
    restores = 0;
    // This call just leaves a request: restore runs inside the next mark_frame_begin, before the
    // host and the watchers hear of the frame.
    go_on_between_frames(restore);
    EXPECT_TRUE(going_on());
    EXPECT_FALSE(mark_key_wait()) << "the wait for a key ends";
    EXPECT_THROW(end_program(), RunGoesOn) << "the game's end is not the program's";
    EXPECT_TRUE(calls.empty()) << "no watcher looked, and no end was marked";
    EXPECT_EQ(restores, 0);
    mark_frame_begin();
    EXPECT_EQ(calls, (std::vector<std::string>{"restore", "host", "start", "player", "timeline", "session", "probe"}));
    EXPECT_FALSE(going_on());
    calls.clear();
    // The first frame used up the request, so a second one must not restore again.
    mark_frame_begin();
    EXPECT_EQ(restores, 1) << "once";
    EXPECT_TRUE(mark_key_wait());
}

TEST_F(Watchers, AGameEndedWhileItsRunGoesOnGoesOnWithTheFrameLoop) {
    ScratchDir dir;
    start_level(dir, {{"", "", "", "", "", "...>", "#######"}, {}});
    SessionOptions session;
    session.frameLimit = 3;
    begin_session(session);
    restores = 0;
    // The body leaves by the exception from end_program, not by returning. run_program must still
    // carry the restored run to its limit of 3 frames and give status 0.
    const int status = run_program(report_fatal_to_stderr, [] {
        go_on_between_frames(restore);
        end_program();
    });
    end_session();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(sessionState.frame, 3) << "frames ran to the limit";
}

}  // namespace
