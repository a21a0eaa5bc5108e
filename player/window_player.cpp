#include "player/window_player.h"

#include <algorithm>

#include "hosts/sdl/sdl_host.h"

namespace {

void show(const std::vector<TextLine>& lines, const std::string& corner) {
    std::vector<OverlayText> texts;
    for (const TextLine& l : lines) texts.push_back(OverlayText{l.text, l.col, l.row});
    sdl_host_overlay(texts, corner);
}

constexpr int kTab = 43;  // keeps an action's keys in the setup

}  // namespace

void begin_window_player(const PlayerOptions& options) {
    PlayerHost h;
    h.poll = sdl_host_take_actions;
    h.show = show;
    h.present = sdl_host_present_now;
    h.wait_frame = sdl_host_wait_frame;
    h.wait_a_while = sdl_host_wait_a_while;
    h.tone = sdl_host_tone;
    h.silence = sdl_host_silence;
    h.drop_keys = sdl_host_drop_keys;
    h.seconds = sdl_host_seconds;
    begin_player(options, h);
    sdl_host_while_waiting(player_while_waiting);
}

void end_window_player() {
    sdl_host_while_waiting(nullptr);
    end_player();
}

bool setup_keys_in_window(Bindings& b) {
    set_graphics_mode();
    Bindings chosen = b;
    std::vector<int> taken;  // keys chosen in this setup
    std::vector<int> takenPads;
    for (int a = 0; a < kActionCount; ++a) {
        const Action action = static_cast<Action>(a);
        std::string note;
        for (;;) {
            std::vector<OverlayText> lines{
                {"key setup", 15, 3},
                {std::to_string(a + 1) + " of " + std::to_string(kActionCount) + ": press a key or a pad", 2, 7},
                {"button to " + std::string(action_help(action)), 2, 8},
                {"now: " + key_list(b.keys[a], false), 2, 11},
                {"pad: " + key_list(b.pads[a], true), 2, 12},
                {"Tab keeps them", 2, 15},
                {note, 2, 18},
            };
            sdl_host_overlay(lines, "");
            sdl_host_present_now();
            bool pad = false;
            int code = 0;
            if (!sdl_host_next_press(pad, code, 600)) return false;
            if (!pad && code == kTab) break;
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
