#include "hosts/common/window_keys.h"

namespace {

constexpr std::size_t kPendingMax = 64;

struct PadKey {
    int button;
    Key key;
};

// The bottom button jumps like the up arrow; Back is Esc, Start is Enter.
const PadKey kPadKeys[] = {
    {kPadUp, Key{0, kScanUp}},       {kPadA, Key{0, kScanUp}},       {kPadDown, Key{0, kScanDown}},
    {kPadLeft, Key{0, kScanLeft}},   {kPadRight, Key{0, kScanRight}}, {kPadBack, Key{kEscChar, 0}},
    {kPadStart, Key{13, 0}},
};

// A key the game gets from a key of its own: the game's actions come only
// from their bindings.
bool game_may_have(Key key) { return script_can_name(key) && !is_action_key(key); }

// What a key the PC keyboard gives does in a menu.
bool nav_of(Key key, Nav& nav) {
    if (key.code == 0) {
        switch (key.scan) {
            case kScanUp: return nav = Nav::Up, true;
            case kScanDown: return nav = Nav::Down, true;
            case kScanLeft: return nav = Nav::Left, true;
            case kScanRight: return nav = Nav::Right, true;
            default: return false;
        }
    }
    if (key.code == 13 || key.code == ' ') return nav = Nav::Accept, true;
    if (key.code == kEscChar) return nav = Nav::Back, true;
    return false;
}

// A pad in a menu: A and Start choose, B and Back go back, the d-pad moves.
const PadKey kPadMenuKeys[] = {
    {kPadA, Key{13, 0}},           {kPadStart, Key{13, 0}},         {kPadB, Key{kEscChar, 0}},
    {kPadBack, Key{kEscChar, 0}},  {kPadUp, Key{0, kScanUp}},       {kPadDown, Key{0, kScanDown}},
    {kPadLeft, Key{0, kScanLeft}}, {kPadRight, Key{0, kScanRight}},
};

bool captured(WindowKeys& k, bool pad, int code) {
    if (!k.capturing) return false;
    k.capturing = false;
    k.capturedPad = pad;
    k.captured = code;
    return true;
}

}  // namespace

void offer_key(WindowKeys& k, Key key) {
    if (k.menu) {
        Nav nav;
        if (nav_of(key, nav)) ++k.nav[static_cast<int>(nav)];
        return;
    }
    k.keyWentDown = true;
    if (k.ignoreKeyboard) return;
    if (!script_can_name(key)) return;  // a recording could not name it
    if (!k.playing || k.immediate > 0) push_key(key);
    else if (k.pending.size() < kPendingMax) k.pending.push_back(key);
}

void press_key(WindowKeys& k, int id, Key key, double now) {
    offer_key(k, key);
    k.typematic.press(id, key, now);
}

void flush_keys(WindowKeys& k) {
    while (!k.pending.empty()) {
        push_key(k.pending.front());
        k.pending.pop_front();
    }
}

void repeat_keys(WindowKeys& k, double now) {
    // In a menu only moving repeats: a held Enter chooses once.
    k.typematic.repeat_until(now, [&](Key key) {
        if (!k.menu || key.code == 0) offer_key(k, key);
    });
}

bool pad_game_key(int button, Key& key) {
    for (const PadKey& p : kPadKeys)
        if (p.button == button) {
            key = p.key;
            return true;
        }
    return false;
}

bool bound_down(WindowKeys& k, bool pad, int code, int id, double now) {
    if (captured(k, pad, code)) return true;
    if (k.menu && pad) {
        for (const PadKey& p : kPadMenuKeys)
            if (p.button == code) {
                press_key(k, id, p.key, now);
                return true;
            }
    }
    const int action = pad ? action_of_pad(k.bindings, code) : action_of_key(k.bindings, code);
    if (action < 0) return false;
    const Action a = static_cast<Action>(action);
    action_went_down(k, a, id, now);
    if (is_game_action(a)) return true;
    // Before the game begins (its title) a pad's button is a key all the
    // same, so a pad alone leaves the title: Start as Enter.
    Key key;
    if (pad && !k.playing && pad_game_key(code, key) && game_may_have(key)) press_key(k, id, key, now);
    return true;
}

bool unbound_down(WindowKeys& k, int id, Key key, double now) {
    Nav nav;
    if (k.menu && nav_of(key, nav)) {  // whatever the game's bindings
        press_key(k, id, key, now);
        return true;
    }
    if (!game_may_have(key)) return false;
    press_key(k, id, key, now);
    return true;
}

void action_went_down(WindowKeys& k, Action a, int id, double now) {
    if (is_game_action(a)) {
        press_key(k, id, action_key(a), now);
        return;
    }
    const int action = static_cast<int>(a);
    ++k.down[action];
    ++k.pressed[action];
    if (k.actionsEndWaits) k.keyWentDown = true;
}

void action_went_up(WindowKeys& k, Action a, int id) {
    k.typematic.release(id);
    const int action = static_cast<int>(a);
    if (action >= kGameActionCount && k.down[action] > 0) --k.down[action];
}

void key_went_up(WindowKeys& k, bool pad, int code, int id) {
    const int action = pad ? action_of_pad(k.bindings, code) : action_of_key(k.bindings, code);
    if (action >= 0) action_went_up(k, static_cast<Action>(action), id);
    else k.typematic.release(id);
}

void let_go_actions(WindowKeys& k) {
    for (int& d : k.down) d = 0;
}

void let_go_keys(WindowKeys& k) {
    k.typematic.release_all();
    let_go_actions(k);
}

ActionInput take_actions(WindowKeys& k) {
    ActionInput in;
    for (int a = 0; a < kActionCount; ++a) {
        in.pressed[a] = k.pressed[a];
        in.held[a] = k.down[a] > 0;
        k.pressed[a] = 0;
    }
    for (int n = 0; n < kNavCount; ++n) {
        in.nav[n] = k.nav[n];
        k.nav[n] = 0;
    }
    return in;
}

void set_menu_keys(WindowKeys& k, bool on) {
    k.menu = on;
    k.typematic.release_all();
    k.pending.clear();
    for (int& n : k.nav) n = 0;
}
