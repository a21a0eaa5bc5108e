/*
 * Translates between actions, the Key values the game reads and the codes of physical keys and pad
 * buttons. Bindings lead from a code to an action index, and action_key leads from a game action
 * to its Key. The lookups keep no state; windowHost starts with an empty table.
 */
#include "platform/window.h"

WindowHost windowHost;

Key action_key(Action a) {
    switch (a) {
        case Action::Left: return Key{0, kScanLeft};
        case Action::Right: return Key{0, kScanRight};
        case Action::Jump: return Key{0, kScanUp};
        case Action::End: return Key{kEscChar, 0};
        default: return Key{};
    }
}

bool is_action_key(Key key) {
    // Stops before the host actions: action_key gives them an empty Key{}, which would otherwise
    // count as a match.
    for (int i = 0; i < kGameActionCount; ++i) {
        const Key k = action_key(static_cast<Action>(i));
        if (k.code == key.code && k.scan == key.scan) return true;
    }
    return false;
}

bool script_can_name(Key key) {
    // With code 0 the scan code alone decides; with any other code the scan is ignored.
    if (key.code == 0) return key.scan == kScanUp || key.scan == kScanDown || key.scan == kScanLeft || key.scan == kScanRight;
    return key.code == kEscChar || key.code == 13 || (key.code >= ' ' && key.code < 127);
}

Bindings default_bindings() {
    Bindings b;
    auto set = [&](Action a, std::vector<int> keys, std::vector<int> pads) {
        b.keys[static_cast<int>(a)] = std::move(keys);
        b.pads[static_cast<int>(a)] = std::move(pads);
    };
    set(Action::Left, {kKeyLeft, keypad(4)}, {kPadLeft});
    set(Action::Right, {kKeyRight, keypad(6)}, {kPadRight});
    set(Action::Jump, {kKeyUp, keypad(8)}, {kPadUp, kPadA});
    set(Action::End, {kKeyEscape}, {kPadBack});
    set(Action::Pause, {kKeyPause}, {kPadStart});
    set(Action::Quicksave, {key_f(5)}, {});
    set(Action::Quickload, {key_f(9)}, {});
    set(Action::Rewind, {kKeyBackspace}, {kPadLeftShoulder});
    set(Action::Help, {key_f(1)}, {});
    set(Action::Timer, {key_f(2)}, {});
    set(Action::Menu, {key_f(10), kKeyMenu}, {kPadGuide});
    set(Action::Screenshot, {key_f(12), kKeyPrintScreen}, {});
    return b;
}

int action_of_key(const Bindings& b, int key) {
    // Lower actions win: a key bound to both Left (0) and Menu (10) gives 0.
    for (int i = 0; i < kActionCount; ++i)
        for (int k : b.keys[i])
            if (k == key) return i;
    return -1;
}

int action_of_pad(const Bindings& b, int button) {
    for (int i = 0; i < kActionCount; ++i)
        for (int k : b.pads[i])
            if (k == button) return i;
    // No action has index -1, so callers must test for it before indexing with the result.
    return -1;
}
