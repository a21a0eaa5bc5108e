// The window interface's table, filled from the rooms: the player's actions
// from the input room, the overlay and presenting from the picture room,
// outside tones from the audio room, pacing from the host.
#include "hosts/sdl/sdl_rooms.h"

namespace sdlhost {

namespace {

ActionInput poll() {
    ActionInput in = take_actions_now();
    in.unfocused = !focused();
    return in;
}

// The player's text shows with the whole picture drawn anew.
void show(const std::vector<OverlayLine>& lines, const std::string& corner) {
    set_overlay(lines, corner);
    whole_picture_next();
}

void present_now() {
    show_when_graphics();
    colours_anew();
    present(true);
}

void wait_a_while() { wait_event_until(seconds() + 0.05); }

void new_run() {
    keys_for_new_run();
    silence_now();
    silence_outside();
    colours_anew();
    whole_picture_next();
}

}  // namespace

void fill_window_host() {
    WindowHost h;
    h.poll = poll;
    h.show = show;
    h.present = present_now;
    h.wait_frame = wait_frame;
    h.wait_a_while = wait_a_while;
    h.tone = tone_now;
    h.silence = silence_outside;
    h.drop_keys = drop_pending;
    h.seconds = seconds;
    h.next_press = next_press;
    h.new_run = new_run;
    h.menu_keys = menu_keys;
    h.apply = apply_options;
    h.settable = kSetVolume | kSetScale | kSetFullscreen | kSetSquarePixels | kSetSpeed | kSetBindings;
    h.set_icon = set_window_icon;
    h.place = window_place;
    windowHost = h;
}

}  // namespace sdlhost
