/*
 * Plays whole games headless, standing in for the window. play() resets the run, copies the plan
 * and clears most of the logs, then hooks its own poll, show and other calls into the player and
 * runs the program to its end. Plans are keyed by look, a count that grows with every poll or
 * awaited press, while the winning script is keyed by frame and goes in as a frame begins. What
 * was shown stays in the globals for the test to read after play() returns. trace_of() plays a
 * script without the player, to hold recordings against.
 */
#include "player_harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "player/save_file.h"
#include "run/game.h"
#include "run/run_state.h"
#include "run/timeline.h"
#include "run/trace.h"
#include "tests/support/test_support.h"

KeyScript winning;
Plan plan;
long looks = 0;
std::string lastMessage;
std::vector<OverlayLine> lastLines;
std::vector<std::string> panelTitles;
std::vector<std::pair<long, std::string>> shownStates;
bool watchPresents = false;
std::vector<WindowOptions> applied;

namespace {

long pushedFor = -1;  // the frame whose winning keys went in last

// Script keys of frame 0 go in with those of frame 1: with the run at frame 0, next is 1 and both
// match.
void push_winning_keys() {
    const long next = sessionState.frame + 1;
    for (const ScriptKey& k : winning.keys)
        if (k.frame == next || (next == 1 && k.frame == 0)) push_key(k.key);
}

// Spans exclude their end: {1600, 200} holds for looks 1600 to 1799.
bool within(const std::map<long, long>& spans, long look) {
    for (const auto& [from, count] : spans)
        if (look >= from && look < from + count) return true;
    return false;
}

ActionInput poll() {
    ActionInput in;
    const long look = looks++;
    if (getenv("ZD_DEBUG_LOOKS")) std::fprintf(stderr, "look %ld frame %ld title %d\n", look, sessionState.frame, sessionState.onTitle);
    // The title's first look: a key to leave it.
    if (sessionState.onTitle && sessionState.titlePolls == 0) push_key(Key{' ', 0});
    // A restart put the run back before its first frame, whose keys went in
    // before it: the player presses them again.
    if (!closingText && sessionState.frame == 0 && pushedFor > 1) push_winning_keys(), pushedFor = 1;
    // Presses are counts, not flags, so an action listed twice for a look is pressed twice in it.
    if (plan.presses.count(look))
        for (Action a : plan.presses[look]) ++in.pressed[static_cast<int>(a)];
    if (plan.nav.count(look))
        for (Nav n : plan.nav[look]) ++in.nav[static_cast<int>(n)];
    in.held[static_cast<int>(Action::Rewind)] = within(plan.holdRewind, look);
    in.held[static_cast<int>(Action::Pause)] = within(plan.holdPause, look);
    in.heldAway = plan.heldAway.count(look) > 0;
    in.unfocused = look >= plan.unfocused.first && look < plan.unfocused.second;
    // Comes last, so it can add to or overrule what the plan has set for this look.
    if (plan.extra) plan.extra(look, in);
    return in;
}

// A message is the lines at the foot of the picture, wrapped to fit its frame.
void show(const std::vector<OverlayLine>& lines, const std::string&) {
    lastLines = lines;
    // Rows are joined by one blank, so a test compares the whole message however it was wrapped.
    std::string message;
    for (const OverlayLine& l : lines)
        if (l.row >= 20 && l.row <= 23) message += (message.empty() ? "" : " ") + l.text;
    // A picture with no text in those rows leaves the earlier message standing, to be read after
    // the game.
    if (!message.empty()) lastMessage = message;
    if (!lines.empty() && lines[0].text.size() > 3 && lines[0].text[0] == '\xDA') {
        const std::string top = lines[0].text;
        // In a line starting "\xDA\xC4 menu \xC4", a is 2 and b is 7, which gives the 4 letters
        // "menu"; a blank inside a title does not end it, as b needs the frame's line after it.
        const std::size_t a = top.find(' '), b = top.find(" \xC4", a);  // "+- the title ---+"
        const std::string title = a == std::string::npos || b == std::string::npos ? "" : top.substr(a + 1, b - a - 1);
        // A panel redrawn with the same title is logged once, so the list holds changes of title.
        if (panelTitles.empty() || panelTitles.back() != title) panelTitles.push_back(title);
    }
}

// After each step of a rewind, the state it showed.
void present() {
    // play() does not clear shownStates, so a test that watches clears it first.
    if (watchPresents) shownStates.emplace_back(sessionState.frame, trace_object(sessionState.frame, nullptr));
}

// Time moves only with looks, so how long a button was held comes out the same on any machine.
double fake_seconds() { return looks * 0.0143; }
void nothing() {}
void no_tone(int16, int) {}
void apply(const WindowOptions& o) { applied.push_back(o); }

bool next_press(bool& pad, int& code, double) {
    // An awaited press counts as a look, so the clock moves on here too.
    ++looks;
    if (plan.nextPresses.empty()) return false;
    pad = plan.nextPresses.front().first;
    code = plan.nextPresses.front().second;
    plan.nextPresses.pop_front();
    return true;
}

// The window's side of a frame's start: the keys that arrived, stray ones
// at their looks as the player's own, then the winning ones, go in before
// anyone looks.
void host_frame_begin() {
    // Here looks is the number of the coming look, so a stray for look 500 goes in just before
    // poll number 500.
    if (plan.strayKeys.count(looks))
        for (Key k : plan.strayKeys[looks]) push_key(k);
    push_winning_keys();
    pushedFor = sessionState.frame + 1;
}

}  // namespace

WindowHost test_host() {
    WindowHost h;
    h.poll = poll;
    h.show = show;
    h.present = present;
    h.wait_frame = nothing;
    h.wait_a_while = nothing;
    h.tone = no_tone;
    h.silence = nothing;
    h.drop_keys = nothing;
    h.seconds = fake_seconds;
    h.next_press = next_press;
    h.apply = apply;
    h.settable = kSetVolume | kSetScale | kSetFullscreen | kSetSquarePixels | kSetSpeed | kSetBindings;
    return h;
}

bool shows(const std::string& text) {
    for (const OverlayLine& l : lastLines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

Played play(const PlayerOptions& options, const Plan& p, std::function<void()> before) {
    std::filesystem::current_path(ZD_GAME_DIR);
    reset_run();
    use_virtual_host();
    // A copy, because next_press() takes answers off the plan's queue.
    plan = p;
    looks = 0;
    lastMessage.clear();
    lastLines.clear();
    panelTitles.clear();
    applied.clear();
    SessionOptions session;
    // The same limit as in trace_of(), so a recording and its replay stop at the same frame.
    session.frameLimit = 20000;
    begin_session(session);
    begin_timeline();
    // A value above 1 left by an earlier game would look like a restart to poll(), which would
    // push the first keys twice.
    pushedFor = -1;
    begin_player(options, test_host());
    host.frame_begin = host_frame_begin;
    // Runs after all is set up, so observers and host calls it puts in place are the ones the game
    // uses.
    if (before) before();
    Played out;
    out.status = run_program(report_fatal_to_stderr);
    out.facts = player_facts();
    out.recording = player_recording();
    out.chosenLevel = player_chosen_level();
    out.quit = player_quit();
    out.left = player_options();
    // Ended in the reverse order of their start, and only after the results were read.
    end_player();
    end_timeline();
    end_session();
    return out;
}

std::vector<std::string> trace_of(const std::string& script) {
    std::filesystem::current_path(ZD_GAME_DIR);
    const KeyScript keys = parse_key_script(script);
    EXPECT_TRUE(keys.error.empty()) << keys.error;
    const Scratch scratch;  // through a file, as every system has
    std::FILE* trace = std::fopen(scratch.path("trace").c_str(), "wb");
    reset_run();
    use_virtual_host();
    SessionOptions session;
    session.replay = &keys;
    session.frameLimit = 20000;
    session.trace = trace;
    begin_session(session);
    run_program(report_fatal_to_stderr);
    end_session();
    // Closing writes out what is still buffered, so it comes before the read.
    std::fclose(trace);
    return lines_of(read_file(scratch.path("trace")));
}

void looks_in_the_closing_wait() {
    host.wait_key_down = [](double) {
        // At most 20 looks, so a wait that nothing ends still returns.
        for (int i = 0; i < 20 && mark_key_wait(); ++i) {
        }
    };
}

void PlayerRun::SetUp() {
    // Loaded for each test anew, since a test may put another script in its place.
    winning = load_key_script(ZD_DATA_SRC "/win.keys");
    ASSERT_TRUE(winning.error.empty());
    options.savePath = scratch.path("state/zeltrona/quicksave");
    options.data = data_fingerprint(ZD_GAME_DIR);
}

void PlayerRun::TearDown() { std::filesystem::current_path("/"); }
