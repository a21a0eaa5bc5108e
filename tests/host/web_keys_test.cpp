// The page's key and pad names in the window interface's codes: each the
// key or button the settings file names the same way in the window.
#include <gtest/gtest.h>

#include <string>

#include "hosts/web/web_keys.h"
#include "player/bindings.h"

namespace {

// The wanted codes are not written out as numbers: each label goes through key_from_label, so the
// test ties the two tables together and still holds if the codes are renumbered.
TEST(WebKeys, EachBrowserKeyIsTheKeyOfTheSamePlaceInTheWindow) {
    const std::pair<const char*, const char*> cases[] = {
        {"KeyA", "A"},           {"KeyZ", "Z"},           {"Digit1", "1"},           {"Digit0", "0"},
        {"F1", "F1"},            {"F12", "F12"},          {"F13", "F13"},            {"F24", "F24"},
        {"Numpad4", "Keypad4"},  {"Numpad0", "Keypad0"},  {"NumpadEnter", "KeypadEnter"},
        {"NumpadSubtract", "KeypadMinus"}, {"ArrowLeft", "Left"}, {"ArrowUp", "Up"}, {"Enter", "Return"},
        {"Escape", "Escape"},    {"Backspace", "Backspace"}, {"Space", "Space"},    {"Pause", "Pause"},
        {"Backquote", "Grave"},  {"Quote", "Apostrophe"}, {"Equal", "Equals"},       {"BracketLeft", "LeftBracket"},
        {"IntlBackslash", "NonUSBackslash"}, {"ControlLeft", "LeftCtrl"}, {"MetaRight", "RightGUI"},
    };
    for (const auto& [code, label] : cases) {
        // web_key_code gives -1 for a name it does not know, so a label that failed too would seem
        // to match it; the ASSERT ends the test before that comparison.
        int want = -1;
        ASSERT_TRUE(key_from_label(label, want)) << label;
        EXPECT_EQ(web_key_code(code), want) << code;
    }
    // Near misses: a prefix alone, a letter or digit too many, the wrong case, and F0 and F25, one
    // step outside F1 to F24.
    for (const char* unknown : {"", "Key", "KeyAA", "Keya", "Digit10", "F0", "F25", "Numpad10", "Fn", "Unidentified"})
        EXPECT_EQ(web_key_code(unknown), -1) << unknown;
}

TEST(WebKeys, StandardPadButtonsAreTheWindowsButtons) {
    // The numbers are positions in the browser's standard gamepad layout; 6 and 7 are left out
    // here and must give -1 below.
    const std::pair<int, const char*> cases[] = {
        {0, "A"},  {1, "B"},  {2, "X"},  {3, "Y"},  {4, "LeftShoulder"}, {5, "RightShoulder"}, {8, "Back"},
        {9, "Start"}, {10, "LeftStick"}, {11, "RightStick"}, {12, "DpadUp"}, {13, "DpadDown"}, {14, "DpadLeft"},
        {15, "DpadRight"}, {16, "Guide"},
    };
    for (const auto& [standard, label] : cases) {
        int want = -1;
        ASSERT_TRUE(pad_from_label(label, want)) << label;
        EXPECT_EQ(web_pad_button(standard), want) << standard;
    }
    for (int none : {-1, 6, 7, 17})  // the triggers are no buttons of the window's
        EXPECT_EQ(web_pad_button(none), -1) << none;
}

}  // namespace
