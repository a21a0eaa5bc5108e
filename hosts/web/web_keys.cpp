/*
 * Turns the browser's key names and gamepad button numbers into the window interface's codes. A
 * key name is tried as a letter, a digit, a function key and a keypad digit, whose codes are
 * computed, and then looked up in a table of the rest. A pad button is an index into a second
 * table. Neither lookup keeps state, and both answer -1 for what they don't know, so callers must
 * expect it.
 */
#include "hosts/web/web_keys.h"

#include <string_view>

#include "platform/text.h"
#include "platform/window.h"

namespace {

struct Named {
    const char* code;
    int usage;
};

// The keys that are not a letter, a digit, a function key or the keypad's
// digits, by usage code.
const Named kKeys[] = {
    {"Enter", kKeyReturn},     {"Escape", kKeyEscape},    {"Backspace", kKeyBackspace}, {"Tab", kKeyTab},
    {"Space", kKeySpace},      {"Minus", 45},             {"Equal", 46},                {"BracketLeft", 47},
    {"BracketRight", 48},      {"Backslash", 49},         {"Semicolon", 51},            {"Quote", 52},
    {"Backquote", 53},         {"Comma", 54},             {"Period", 55},               {"Slash", 56},
    {"CapsLock", 57},          {"PrintScreen", 70},       {"ScrollLock", 71},           {"Pause", kKeyPause},
    {"Insert", 73},            {"Home", 74},              {"PageUp", 75},               {"Delete", 76},
    {"End", 77},               {"PageDown", 78},          {"ArrowRight", kKeyRight},    {"ArrowLeft", kKeyLeft},
    {"ArrowDown", kKeyDown},   {"ArrowUp", kKeyUp},       {"NumLock", 83},              {"NumpadDivide", 84},
    {"NumpadMultiply", 85},    {"NumpadSubtract", 86},    {"NumpadAdd", 87},            {"NumpadEnter", 88},
    {"NumpadDecimal", 99},     {"IntlBackslash", 100},    {"ContextMenu", 101},         {"ControlLeft", 224},
    {"ShiftLeft", 225},        {"AltLeft", 226},          {"MetaLeft", 227},            {"ControlRight", 228},
    {"ShiftRight", 229},       {"AltRight", 230},         {"MetaRight", 231},
};

// Standard mapping: the face buttons, the shoulders, the triggers, Back and
// Start, the sticks' presses, the pad's four ways, Guide.
const int kPadButtons[] = {
    kPadA,         kPadB, kPadX, kPadY, kPadLeftShoulder, kPadRightShoulder, -1,        -1, kPadBack,
    kPadStart,     kPadLeftStick, kPadRightStick, kPadUp, kPadDown,          kPadLeft, kPadRight,
    kPadGuide,
};

// The number after `prefix` in `code`, from `low` to `most`, or -1.
int number_after(std::string_view code, std::string_view prefix, int low, int most) {
    // The parser sees only what follows the prefix: "Numpad4" leaves "4", while "NumpadAdd" leaves
    // "Add", gives -1 here and is found later in the table.
    int n = -1;
    if (code.substr(0, prefix.size()) != prefix || !parse_digits_in(code.substr(prefix.size()), low, most, n)) return -1;
    return n;
}

}  // namespace

int web_key_code(const std::string& code) {
    if (code.size() == 4 && code.compare(0, 3, "Key") == 0 && code[3] >= 'A' && code[3] <= 'Z') return kKeyA + (code[3] - 'A');
    // Zero needs its own case because the sum counts up from the one key: "Digit7" gives kKey1 +
    // 6, but '0' would land one below kKey1.
    if (code.size() == 6 && code.compare(0, 5, "Digit") == 0 && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? kKey0 : kKey1 + (code[5] - '1');
    if (const int n = number_after(code, "F", 1, 24); n >= 0) return key_f(n);
    if (const int n = number_after(code, "Numpad", 0, 9); n >= 0) return keypad(n);
    for (const Named& k : kKeys)
        if (code == k.code) return k.usage;
    return -1;
}

int web_pad_button(int standard) {
    // The bound follows the table's length: its 17 entries answer for 0 to 16, and a higher number
    // gives -1 like the triggers at 6 and 7.
    if (standard < 0 || standard >= static_cast<int>(sizeof kPadButtons / sizeof kPadButtons[0])) return -1;
    return kPadButtons[standard];
}
