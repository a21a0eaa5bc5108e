/*
 * Passes the player's start and end on with windowHost, and runs the key setup.
 * setup_keys_in_window goes through the actions in order on a copy of the bindings, and
 * ask_action_keys redraws its menu and waits for a press until Tab ends that action. The two taken
 * lists carry the codes chosen so far from one action to the next.
 */
#include "player/window_player.h"

#include <algorithm>

#include "player/menu.h"

namespace {

// The limit is for a single press; each one starts the wait anew.
constexpr double kAnswerSeconds = 600;
constexpr int kKeyDelete = 76;

bool has(const std::vector<int>& list, int code) { return std::find(list.begin(), list.end(), code) != list.end(); }

}  // namespace

void begin_window_player(const PlayerOptions& options) {
    begin_player(options, windowHost);
}

void end_window_player() { end_player(); }

bool ask_action_keys(const WindowHost& window, Bindings& b, Action action, const std::string& step,
                     std::vector<int>& takenKeys, std::vector<int>& takenPads) {
    const int a = static_cast<int>(action);
    // Edited as copies, so leaving without an answer changes nothing in `b`.
    std::vector<int> keys = b.keys[a], pads = b.pads[a];
    bool changed = false;
    std::string note;
    for (;;) {
        Menu ask;
        ask.title = "key setup";
        ask.note = step + action_help(action) + "\n\nkeys: " + key_list(keys, false) + "\npad:  " + key_list(pads, true) +
                   "\n\na key or a pad button adds it\nDelete clears them\nTab keeps these and goes on" +
                   (note.empty() ? "" : "\n\n" + note);
        window.show(menu_lines(ask), "");
        window.present();
        bool pad = false;
        int code = 0;
        // A host without next_press counts as one that gave no answer.
        if (!window.next_press || !window.next_press(pad, code, kAnswerSeconds)) return false;
        note.clear();
        // Tab and Delete are tested before the taken list and the adding, so neither can be bound
        // here. Pad codes are numbered separately, hence the test for pad.
        if (!pad && code == kKeyTab) break;
        if (!pad && code == kKeyDelete) {
            keys.clear();
            pads.clear();
            changed = true;
            continue;
        }
        if (has(pad ? takenPads : takenKeys, code)) {
            note = (pad ? pad_label(code) : key_label(code)) + " is taken; another";
            continue;
        }
        std::vector<int>& list = pad ? pads : keys;
        if (!has(list, code)) list.push_back(code);
        changed = true;
    }
    // An action left as it was adds nothing to the taken lists, so a later action may still take
    // its keys.
    if (!changed) return true;
    // One key, one action: no other keeps these.
    for (int other = 0; other < kActionCount; ++other) {
        if (other == a) continue;
        auto drop = [](std::vector<int>& from, const std::vector<int>& codes) {
            from.erase(std::remove_if(from.begin(), from.end(), [&](int c) { return has(codes, c); }), from.end());
        };
        // This can leave the other action with no key at all.
        drop(b.keys[other], keys);
        drop(b.pads[other], pads);
    }
    b.keys[a] = keys;
    b.pads[a] = pads;
    takenKeys.insert(takenKeys.end(), keys.begin(), keys.end());
    takenPads.insert(takenPads.end(), pads.begin(), pads.end());
    return true;
}

bool setup_keys_in_window(Bindings& b) {
    set_graphics_mode();
    // The caller's bindings are replaced only after the last action; stopping halfway keeps them
    // all.
    Bindings chosen = b;
    std::vector<int> takenKeys, takenPads;
    for (int a = 0; a < kActionCount; ++a) {
        const std::string step = std::to_string(a + 1) + " of " + std::to_string(kActionCount) + ": ";
        if (!ask_action_keys(windowHost, chosen, static_cast<Action>(a), step, takenKeys, takenPads)) return false;
    }
    b = chosen;
    return true;
}
