// A window's keys without a key: an action pressed on the screen (the
// page's touch buttons) acts as a key bound to it would.
#include <gtest/gtest.h>

#include "hosts/common/window_keys.h"
#include "platform/machine.h"

namespace {

struct ScreenAction : testing::Test {
    WindowKeys k;
    void SetUp() override {
        machine = Machine{};
        k.bindings = default_bindings();
    }
};

}  // namespace

TEST_F(ScreenAction, AGameActionGivesItsKeyAndRepeatsUntilLetGo) {
    const struct {
        Action action;
        char scan;
    } cases[] = {{Action::Left, kScanLeft}, {Action::Right, kScanRight}, {Action::Jump, kScanUp}};
    for (const auto& c : cases) {
        machine = Machine{};
        action_went_down(k, c.action, 7, 0.0);
        ASSERT_EQ(keys_waiting(), 1);
        EXPECT_EQ(read_key(), std::string({'\0', c.scan}));
        repeat_keys(k, 0.55);  // the PC's first repeat, after half a second
        EXPECT_EQ(keys_waiting(), 1);
        action_went_up(k, c.action, 7);
        repeat_keys(k, 2.0);
        EXPECT_EQ(keys_waiting(), 1) << "no repeat once let go";
    }
}

TEST_F(ScreenAction, AHostActionCountsAsPressedAndHeldAndGivesTheGameNothing) {
    action_went_down(k, Action::Rewind, 3, 0.0);
    ActionInput in = take_actions(k);
    EXPECT_EQ(in.pressed[static_cast<int>(Action::Rewind)], 1);
    EXPECT_TRUE(in.held[static_cast<int>(Action::Rewind)]);
    EXPECT_EQ(keys_waiting(), 0);
    action_went_up(k, Action::Rewind, 3);
    in = take_actions(k);
    EXPECT_FALSE(in.held[static_cast<int>(Action::Rewind)]);
}

TEST_F(ScreenAction, InAMenuAGameActionMovesAndNeverReachesTheGame) {
    set_menu_keys(k, true);
    action_went_down(k, Action::Jump, 5, 0.0);
    action_went_up(k, Action::Jump, 5);
    EXPECT_EQ(keys_waiting(), 0);
    EXPECT_EQ(take_actions(k).nav[static_cast<int>(Nav::Up)], 1);
}
