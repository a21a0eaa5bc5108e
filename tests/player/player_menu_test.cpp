// The menu, the screen after the end and the player's other window keys,
// host-neutral: the menu's moves and panel alone, then whole games on the
// shipped data with the test's window (player_harness.h) choosing in them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "os/os.h"
#include "player/menu.h"
#include "player/save_file.h"
#include "player/window_player.h"
#include "run/game.h"
#include "player_harness.h"
#include "tests/support/test_support.h"

namespace {

// Repeating a move counts it again: {Down, Down} gives a count of 2 for one look.
ActionInput moves(std::initializer_list<Nav> navs) {
    ActionInput in;
    for (Nav n : navs) ++in.nav[static_cast<int>(n)];
    return in;
}

// Only the middle item has a value, so it alone answers to left and right; the other two are plain
// commands. The ids run from 1 while `selected` counts from 0.
Menu three() {
    Menu m;
    m.title = "menu";
    m.items = {{1, "resume", ""}, {2, "volume", "80 %"}, {3, "quit", ""}};
    return m;
}

// Each case is a single look on a fresh menu of three items. The table fixes the order in which
// moves held in one look count: back goes before all else, and the moves up and down are made
// before the choice, so that Down with Accept from the first item chooses the second.
TEST(Menu, MovesRoundItsItemsAndSaysWhatWasAsked) {
    const struct {
        const char* name;
        int from;
        ActionInput in;
        int selected;
        MenuMove move;
    } cases[] = {
        {"down", 0, moves({Nav::Down}), 1, MenuMove::None},
        {"up from the first goes round to the last", 0, moves({Nav::Up}), 2, MenuMove::None},
        {"down from the last goes round to the first", 2, moves({Nav::Down}), 0, MenuMove::None},
        {"two downs in one look", 0, moves({Nav::Down, Nav::Down}), 2, MenuMove::None},
        {"choose", 1, moves({Nav::Accept}), 1, MenuMove::Choose},
        {"right on a value", 1, moves({Nav::Right}), 1, MenuMove::More},
        {"left on a value", 1, moves({Nav::Left}), 1, MenuMove::Less},
        {"left on a command does nothing", 0, moves({Nav::Left}), 0, MenuMove::None},
        {"back wins over choosing", 0, moves({Nav::Accept, Nav::Back}), 0, MenuMove::Back},
        {"a move, then the choice on the new item", 0, moves({Nav::Down, Nav::Accept}), 1, MenuMove::Choose},
    };
    for (const auto& c : cases) {
        Menu m = three();
        m.selected = c.from;
        const MenuEvent e = menu_input(m, c.in);
        EXPECT_EQ(m.selected, c.selected) << c.name;
        EXPECT_EQ(e.move, c.move) << c.name;
        // The id is that of the item selected after the moves. For Down and Accept from item 0,
        // that is item 1 with id 2.
        EXPECT_EQ(e.id, m.items[static_cast<std::size_t>(c.selected)].id) << c.name;
    }
    // A menu without items has nothing to select or choose, so moves and Accept come to None, but
    // it can still be left with Back.
    Menu none;
    EXPECT_EQ(menu_input(none, moves({Nav::Accept, Nav::Down})).move, MenuMove::None);
    EXPECT_EQ(menu_input(none, moves({Nav::Back})).move, MenuMove::Back);
}

TEST(Menu, IsOneFramedPanelOfEvenRowsInsideTheScreen) {
    Menu m = three();
    m.selected = 1;
    m.note = "a note long enough to be wrapped onto a second row of the panel\nand a line of its own";
    const std::vector<OverlayLine> lines = menu_lines(m);
    ASSERT_EQ(lines.size(), 1 + 3 + 1 + 4 + 1u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text.size(), static_cast<std::size_t>(kMenuWidth)) << i;
        // Centred on a screen 40 columns wide, with one row for each line and no gaps.
        EXPECT_EQ(lines[i].col, (40 - kMenuWidth) / 2);
        EXPECT_EQ(lines[i].row, lines[0].row + static_cast<int>(i));
    }
    // Centred among 25 rows: with 10 lines the panel starts at row 7, as (25 - 10) / 2 rounds
    // down.
    EXPECT_EQ(lines[0].row, (25 - static_cast<int>(lines.size())) / 2);
    EXPECT_EQ(lines[0].text.substr(0, 8), "\xDA\xC4 menu ");
    EXPECT_EQ(lines.back().text.front(), '\xC0');
    // Items not selected have a blank where the arrow would be, so the labels stay in one column
    // as the selection moves.
    EXPECT_EQ(lines[1].text.substr(0, 10), "\xB3   resume");
    EXPECT_EQ(lines[2].text.substr(0, 10), "\xB3 \x10 volume");  // the one selected
    EXPECT_NE(lines[2].text.find("\x11 80 % \x10 \xB3"), std::string::npos) << "its value between arrows";
    EXPECT_NE(lines[3].text.find("quit"), std::string::npos);
    EXPECT_EQ(lines[4].text.front(), '\xC3');
    EXPECT_NE(lines[5].text.find("a note long enough"), std::string::npos);
    EXPECT_NE(lines[8].text.find("and a line of its own"), std::string::npos) << "its own row after the break";
    // With 10 lines a top of 30 would end at row 39; the panel is moved up until its last line
    // stands on row 24, the lowest.
    m.top = 30;  // never past the screen's foot
    EXPECT_EQ(menu_lines(m).back().row, 24);
}

TEST(Menu, WrapsAtBlanksAndCutsOnlyAWordTooLong) {
    // "loaded the game saved" has 21 letters and fits in 22; with " at" it would have 24, so the
    // break falls before "at" and the blank there is dropped.
    EXPECT_EQ(wrapped("loaded the game saved at 0:12.34", 22), (std::vector<std::string>{"loaded the game saved", "at 0:12.34"}));
    // The 10 letters of the first word are cut into 4, 4 and 2. The rest, "ij", is not joined by
    // "klm", since that would take 6 columns.
    EXPECT_EQ(wrapped("abcdefghij klm", 4), (std::vector<std::string>{"abcd", "efgh", "ij", "klm"}));
    EXPECT_TRUE(wrapped("", 10).empty());
}

// The look at which the last panel shown has this title, pressing `navs`
// there once.
struct OnPanel {
    // Matched as the start of the panel's title, so "well done" also fits "well done in 0:29.29".
    std::string title;
    std::vector<Nav> navs;
    // How many showings of the panel this entry answers before the script goes on to the next one.
    int times = 1;
};

// Makes a Plan::extra that works through the script in order: only the front entry is looked at,
// and it waits until its panel is the last one logged. Panels that do not fit are left unanswered.
std::function<void(long, ActionInput&)> answer(std::vector<OnPanel> script) {
    // Held by a shared pointer because play() copies the plan, and the function with it: the
    // copies then share one script and its progress.
    auto left = std::make_shared<std::vector<OnPanel>>(std::move(script));
    return [left](long, ActionInput& in) {
        if (left->empty() || panelTitles.empty() || panelTitles.back().rfind(left->front().title, 0) != 0) return;
        for (Nav n : left->front().navs) ++in.nav[static_cast<int>(n)];
        panelTitles.push_back("");  // answered: the next panel counts anew
        if (--left->front().times == 0) left->erase(left->begin());
    };
}

TEST_F(PlayerRun, TheMenuHoldsTheGameAndResumesIt) {
    Plan p;
    p.presses[900] = {Action::Menu};
    // Looks go on counting while the menu is open, so the answer can be planned by its look
    // number.
    p.nav[903] = {Nav::Accept};  // resume, the first item
    const Played played = play(options, p);
    ASSERT_FALSE(panelTitles.empty());
    EXPECT_EQ(panelTitles.front(), "menu");
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    // The looks spent in the menu use up look numbers but no frames, so the count is that of the
    // winning game.
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_TRUE(played.facts.paused) << "the menu held the game";
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, ThePauseButtonHeldOpensTheMenu) {
    Plan p;
    p.presses[900] = {Action::Pause};
    // By the test's clock 80 looks last 1.14 s, and 0.75 s has passed after 53 of them. The press
    // at look 900 starts the hold.
    p.holdPause[900] = 80;                          // 0.75 s of looks and more
    p.extra = answer({{"menu", {Nav::Accept}}});    // resume
    const Played played = play(options, p);
    ASSERT_FALSE(panelTitles.empty());
    EXPECT_EQ(panelTitles.front(), "menu");
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done") << "the game went on, not paused";
}

TEST_F(PlayerRun, RestartingTheLevelPlaysANewGameFromItsStart) {
    Plan p;
    // Keys off the winning path at looks 400, 409 and so on to 598. They spoil the first game, so
    // the recording can match the winning trace only if the restart drops all that was played
    // before it.
    for (long look = 400; look < 600; look += 9) p.strayKeys[look] = {Key{0, kScanLeft}};
    p.presses[900] = {Action::Menu};
    // Four down from resume, past the slot, save and load. Once a load was made the same place
    // holds the item that undoes it, as in TheMenuUndoesALoadAndChoosesTheSaveSlot.
    p.nav[901] = {Nav::Down, Nav::Down, Nav::Down, Nav::Down};  // restart the level
    p.nav[902] = {Nav::Accept};
    const Played played = play(options, p);
    EXPECT_TRUE(lastMessage.find("the level from the start") != std::string::npos || shows("the level")) << lastMessage;
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    // The frames count from the new start. poll() sees the run back at frame 0 and presses the
    // first frame's keys again, and the later ones come in as their frames begin.
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_FALSE(assisted(played.facts)) << "the new game had no help";
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, AfterTheEndAScreenOffersToPlayAgainAndToQuit) {
    options.endScreen = true;
    Plan p;
    // Two entries with one title: the first ends the first game's screen, the second waits for the
    // screen of the game played again.
    p.extra = answer({{"well done", {Nav::Accept}}, {"well done", {Nav::Down, Nav::Accept}}});  // play again, then quit
    const Played played = play(options, p);
    int ends = 0;
    // Compares the whole title, so the blank ones answer() adds to the log are not counted.
    for (const std::string& t : panelTitles) ends += t == "well done in 0:29.29";
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(played.status, 0);
    EXPECT_TRUE(played.quit) << "the player quit: a pack goes no further";
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, TheNextLevelOrAnotherChosenEndsTheRunForIt) {
    // Levels are numbered from 1 in chosenLevel, so the second one is 2, and 0 stands for none
    // chosen.
    options.levels = {"the first", "the second"};
    options.endScreen = true;
    Plan atEnd;
    // With a next level to go to, the second item is that level. In the test before, with no
    // levels set, the same keys quit.
    atEnd.extra = answer({{"well done", {Nav::Down, Nav::Accept}}});  // next level
    Played played = play(options, atEnd);
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.chosenLevel, 2);
    EXPECT_FALSE(played.quit);
    Plan inMenu;
    inMenu.presses[600] = {Action::Menu};
    // Five down, one more than the restart, reaches the choice of levels.
    inMenu.extra = answer({{"menu", {Nav::Down, Nav::Down, Nav::Down, Nav::Down, Nav::Down, Nav::Accept}},  // choose a level
                           {"levels", {Nav::Down, Nav::Accept}}});                                        // the second
    played = play(options, inMenu);
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.chosenLevel, 2);
    // The run was left in the middle of a game, so there is no end to tell of, while the status is
    // still 0.
    EXPECT_EQ(played.facts.end, nullptr);
}

TEST_F(PlayerRun, ALoadIsUndoneByRewindingOnWhereItLeftTheGame) {
    Plan p;
    p.presses[300] = {Action::Quicksave};
    p.presses[800] = {Action::Quickload};  // back to frame 299, by accident
    // Looks 801 to 820. The hold stops at the frame the load went to, although it has looks left.
    p.holdRewind[801] = 20;                // to where the load left the game, and no further
    // A new hold, after the button was let go from look 821 to 829. It lasts 100 looks or 1.43 s,
    // which passes the second it takes to undo the load.
    p.holdRewind[830] = 100;               // back there, held on a second: to before the load
    const Played played = play(options, p);
    EXPECT_EQ(lastMessage, "back to before the load");
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_EQ(played.facts.frames, 2050);
    // Undoing the load takes its mark off the run as well, not only the state and the keys.
    EXPECT_FALSE(played.facts.quickloaded) << "the game finally played had no load";
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, TheMenuUndoesALoadAndChoosesTheSaveSlot) {
    Plan p;
    p.presses[200] = {Action::Menu};
    // The slot is a value in the menu, so it is changed with Right and the menu stays open. The
    // second entry then closes it, when the panel has been shown again.
    p.extra = answer({{"menu", {Nav::Down, Nav::Right}},  // slot 2
                      {"menu", {Nav::Back}}});
    p.presses[300] = {Action::Quicksave};
    p.presses[800] = {Action::Quickload};
    p.presses[900] = {Action::Menu};
    p.nav[901] = {Nav::Down, Nav::Down, Nav::Down, Nav::Down};  // past resume, the slot, save, load
    p.nav[902] = {Nav::Accept};                                 // undo the load
    const Played played = play(options, p);
    // Slot 2 keeps its save under the path with "-2" added and slot 1 under the plain path, which
    // must stay unused here.
    EXPECT_TRUE(std::filesystem::exists(options.savePath + "-2"));
    EXPECT_FALSE(std::filesystem::exists(options.savePath));
    EXPECT_EQ(lastMessage, "back to before the load");
    ASSERT_TRUE(played.facts.end);
    EXPECT_STREQ(played.facts.end, "well done");
    EXPECT_EQ(played.facts.frames, 2050);
    EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
}

TEST_F(PlayerRun, UnfocusedTheGameHoldsAndSaysPausedOnlyWhenAsked) {
    static long frameAt900, frameAt949;
    for (const bool asked : {true, false}) {
        options.pauseUnfocused = asked;
        Plan p;
        // The window is without the keyboard for looks 900 to 949; at 950 it has it again.
        p.unfocused = {900, 950};
        bool pausedShown = false;
        p.extra = [&](long look, ActionInput&) {
            if (look == 900) frameAt900 = sessionState.frame;
            if (look == 949) frameAt949 = sessionState.frame;
            // Look 900 is left out because this runs inside the poll, before the player can show
            // its answer to that look. The first picture to count is the one seen at 901.
            pausedShown = pausedShown || (look > 900 && look < 950 && shows("paused"));
        };
        const Played played = play(options, p);
        // Both frames are read within the span: equal if the game held, 49 looks apart if it went
        // on.
        EXPECT_EQ(frameAt949 == frameAt900, asked) << asked;
        EXPECT_EQ(pausedShown, asked) << asked;
        EXPECT_EQ(played.facts.paused, asked) << asked;
        ASSERT_TRUE(played.facts.end);
        // Held or not, the same keys go in at the same frames, so the game played is the same.
        EXPECT_EQ(trace_of(played.recording), trace_of(read_file(ZD_DATA_SRC "/win.keys")));
    }
}

TEST_F(PlayerRun, AHostKeyThatCannotActSaysWhy) {
    const struct {
        Action action;
        bool overTheEnd;  // else on the title
        const char* says;
    } cases[] = {
        {Action::Pause, false, "nothing to pause on the title"},
        {Action::Quicksave, false, "nothing to save yet"},
        {Action::Rewind, false, "nothing to rewind yet"},
        {Action::Pause, true, "the game is over: nothing to pause"},
        {Action::Quicksave, true, "the game is over: nothing to save"},
    };
    for (const auto& c : cases) {
        Plan p;
        bool pressed = false;
        p.extra = [&](long look, ActionInput& in) {
            // closingText is set once the game is over, and look 0 is the title's first. These are
            // the two moments the cases need.
            const bool now = c.overTheEnd ? closingText != nullptr : look == 0;
            // Pressed once per game, so the message read at the end is the answer to that press.
            if (now && !pressed) ++in.pressed[static_cast<int>(c.action)], pressed = true;
        };
        // The closing wait must have looks of its own, or a press meant for it would not reach the
        // player.
        play(options, p, looks_in_the_closing_wait);
        EXPECT_EQ(lastMessage, c.says) << c.says;
    }
}

TEST_F(PlayerRun, SettingsChangedInTheMenuAreAppliedAndKeptLineByLine) {
    options.settingsPath = scratch.path("config/zeltrona.ini");
    // The file's settings and the window's options are set apart, so that the test can tell which
    // of them is written back.
    options.fileSettings.scale = 3;  // the file's own
    options.window.mute = true;      // the command line's, for this run alone
    Plan p;
    p.presses[600] = {Action::Menu};
    // Up from the first item goes round to quit, and once more up is settings. Inside settings the
    // selection stays where it was between two answers, so the five downs to the speed count from
    // the volume.
    p.extra = answer({{"menu", {Nav::Up, Nav::Up, Nav::Accept}},  // settings, above quit
                      {"settings", {Nav::Left}},                   // volume 90
                      {"settings", {Nav::Down, Nav::Down, Nav::Down, Nav::Down, Nav::Down, Nav::Left}},  // speed 95
                      {"settings", {Nav::Back}},
                      {"menu", {Nav::Back}}});
    const Played played = play(options, p);
    ASSERT_FALSE(applied.empty());
    // The window is told of the changes as well as the file, and the last options it got hold both
    // of them.
    EXPECT_EQ(applied.back().volume, 90);
    EXPECT_EQ(applied.back().speed, 95);
    // The file is read back through the parser, so a line it would not take shows as a warning.
    const SettingsRead kept = parse_settings(read_file(options.settingsPath));
    EXPECT_TRUE(kept.warnings.empty());
    EXPECT_EQ(kept.settings.volume, 90);
    EXPECT_EQ(kept.settings.speed, 95);
    EXPECT_EQ(kept.settings.scale, 3) << "the file's other lines stay";
    EXPECT_FALSE(kept.settings.mute) << "an option of the command line is not kept";
    EXPECT_EQ(played.facts.speed, 95) << "a slower speed makes the run assisted";
    // What the player hands back holds the change too, beyond the run it was made in.
    EXPECT_EQ(played.left.window.volume, 90);
}

// Letter codes follow the alphabet from kKeyA, and W stands 22 letters after A.
constexpr int kW = kKeyA + 22, kDelete = 76;

TEST_F(PlayerRun, TheMenusKeysAddOrReplaceAnActionsKeys) {
    options.settingsPath = scratch.path("config/zeltrona.ini");
    Plan p;
    p.presses[600] = {Action::Menu};
    // In the keys panel the selection stays on jump after its answer, so one Down from there
    // reaches end.
    p.extra = answer({{"menu", {Nav::Up, Nav::Up, Nav::Accept}},
                      {"settings", {Nav::Up, Nav::Up, Nav::Accept}},  // keys, above back
                      {"keys", {Nav::Down, Nav::Down, Nav::Accept}},  // jump
                      {"keys", {Nav::Down, Nav::Accept}},             // end
                      {"keys", {Nav::Back}},
                      {"settings", {Nav::Back}},
                      {"menu", {Nav::Back}}});
    // Tab ends the answers for one action. Keys given before it are added to the old ones, unless
    // Delete came first and cleared those.
    p.nextPresses = {{false, kW}, {false, kKeyTab},                             // jump: W added
                     {false, kDelete}, {false, kKeyBackspace}, {false, kKeyTab}};  // end: Backspace instead
    const Played played = play(options, p);
    const Bindings& b = played.left.window.bindings;
    // The order counts too: the keys it had come first and the new one last.
    EXPECT_EQ(b.keys[static_cast<int>(Action::Jump)], (std::vector<int>{kKeyUp, keypad(8), kW}));
    EXPECT_EQ(b.keys[static_cast<int>(Action::End)], std::vector<int>{kKeyBackspace});
    EXPECT_TRUE(b.pads[static_cast<int>(Action::End)].empty()) << "Delete cleared the buttons too";
    // A key serves one action, so giving Backspace to end takes it from the action that had it.
    EXPECT_TRUE(b.keys[static_cast<int>(Action::Rewind)].empty()) << "Backspace moved from rewind";
    const SettingsRead kept = parse_settings(read_file(options.settingsPath));
    EXPECT_EQ(kept.settings.bindings.keys[static_cast<int>(Action::Jump)], b.keys[static_cast<int>(Action::Jump)]);
}

TEST(KeySetup, EachActionKeepsAddsOrReplacesItsKeys) {
    // This test has no fixture and no game; it sets the window table by itself and puts the old
    // one back at its end.
    const WindowHost saved = windowHost;
    windowHost = test_host();
    plan = Plan{};
    // The setup asks for the actions in their order, so the answers are queued in that order, with
    // a Tab to close each. An action with a Tab alone keeps what it had.
    for (int a = 0; a < kActionCount; ++a) {
        if (a == static_cast<int>(Action::Left)) plan.nextPresses.push_back({false, kKeyA + 0});  // A added
        if (a == static_cast<int>(Action::Jump)) {
            plan.nextPresses.push_back({false, kDelete});  // cleared, then Space and the pad's B
            plan.nextPresses.push_back({false, kKeySpace});
            plan.nextPresses.push_back({true, kPadB});
        }
        // A was given to left earlier in the same round, so help is refused it and keeps its own
        // keys.
        if (a == static_cast<int>(Action::Help)) plan.nextPresses.push_back({false, kKeyA + 0});  // taken by left
        plan.nextPresses.push_back({false, kKeyTab});
    }
    Bindings b = default_bindings();
    ASSERT_TRUE(setup_keys_in_window(b));
    // An empty queue shows that the setup asked as often as planned, with no answer left for a
    // question that did not come.
    EXPECT_TRUE(plan.nextPresses.empty());
    EXPECT_EQ(b.keys[static_cast<int>(Action::Left)], (std::vector<int>{kKeyLeft, keypad(4), kKeyA}));
    EXPECT_EQ(b.keys[static_cast<int>(Action::Jump)], std::vector<int>{kKeySpace});
    EXPECT_EQ(b.pads[static_cast<int>(Action::Jump)], std::vector<int>{kPadB});
    EXPECT_EQ(b.keys[static_cast<int>(Action::Help)], default_bindings().keys[static_cast<int>(Action::Help)]);
    EXPECT_EQ(b.keys[static_cast<int>(Action::Right)], default_bindings().keys[static_cast<int>(Action::Right)]);
    Bindings none = default_bindings();  // no answer: nothing changes
    // The queue is used up, so next_press() returns false and the setup gives up.
    EXPECT_FALSE(setup_keys_in_window(none));
    windowHost = saved;
}

TEST_F(PlayerRun, AScreenshotIsAPngOfThePictureInThePicturesFolder) {
    const std::string folder = scratch.path("pictures");
    // The folder is set through the environment, so the picture lands in the scratch folder.
    os::set_environment("XDG_PICTURES_DIR", folder);
    Plan p;
    p.presses[500] = {Action::Screenshot};
    play(options, p);
    os::set_environment("XDG_PICTURES_DIR", "");
    // The message names only the last part of the folder's path.
    EXPECT_EQ(lastMessage, "screenshot in pictures");
    int pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++pngs;
        EXPECT_EQ(entry.path().filename().string().rfind("zeltrona-", 0), 0u);
        // The eight bytes with which each PNG file begins.
        EXPECT_EQ(read_file(entry.path().string()).substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
    EXPECT_EQ(pngs, 1);
}

}  // namespace
