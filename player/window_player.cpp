#include "player/window_player.h"

#include <algorithm>
#include <string>
#include <vector>

void begin_window_player(const PlayerOptions& options) {
    begin_player(options, windowHost);
}

void end_window_player() { end_player(); }

bool setup_keys_in_window(Bindings& b) {
    set_graphics_mode();
    Bindings chosen = b;
    std::vector<int> taken;  // keys chosen in this setup
    std::vector<int> takenPads;
    for (int a = 0; a < kActionCount; ++a) {
        const Action action = static_cast<Action>(a);
        std::string note;
        for (;;) {
            std::vector<OverlayLine> lines{
                {"key setup", 15, 3},
                {std::to_string(a + 1) + " of " + std::to_string(kActionCount) + ": press a key or a pad", 2, 7},
                {"button to " + std::string(action_help(action)), 2, 8},
                {"now: " + key_list(b.keys[a], false), 2, 11},
                {"pad: " + key_list(b.pads[a], true), 2, 12},
                {"Tab keeps them", 2, 15},
                {note, 2, 18},
            };
            windowHost.show(lines, "");
            windowHost.present();
            bool pad = false;
            int code = 0;
            if (!windowHost.next_press || !windowHost.next_press(pad, code, 600)) return false;
            if (!pad && code == kKeyTab) break;  // keeps the action's keys
            std::vector<int>& used = pad ? takenPads : taken;
            bool clash = false;
            for (int c : used) clash = clash || c == code;
            if (clash) {
                note = (pad ? pad_label(code) : key_label(code)) + " is taken; another";
                continue;
            }
            used.push_back(code);
            // One key, one action: no other keeps it.
            for (int other = 0; other < kActionCount; ++other) {
                std::vector<int>& list = pad ? chosen.pads[other] : chosen.keys[other];
                list.erase(std::remove(list.begin(), list.end(), code), list.end());
            }
            (pad ? chosen.pads[a] : chosen.keys[a]) = {code};
            break;
        }
    }
    b = chosen;
    return true;
}
