// The player's room: host actions, the overlay's contents, presenting and
// pacing while the frame loop is held (pause, rewind), outside tones, and the
// key setup's one-press waits.
#include "hosts/sdl/sdl_player.h"

#include <algorithm>

#include "hosts/sdl/sdl_rooms.h"

namespace sdlhost {

PlayerInputState playerInput;

}  // namespace sdlhost

using namespace sdlhost;

ActionInput sdl_host_take_actions() {
    pump();
    ActionInput in;
    // Taking the presses empties their counts, so one press is reported by one call only. The held
    // state comes from the count of keys and buttons down: an action held by two keys stays held
    // until both are up.
    for (int a = 0; a < kActionCount; ++a) {
        in.pressed[a] = playerInput.pressed[a];
        in.held[a] = playerInput.down[a] > 0;
        playerInput.pressed[a] = 0;
    }
    in.heldAway = playerInput.heldAway;
    playerInput.heldAway = false;
    return in;
}

void sdl_host_overlay(const std::vector<OverlayText>& lines, const std::string& corner) {
    w.overlay.lines.clear();
    for (const OverlayText& l : lines) w.overlay.lines.push_back(OverlayLine{l.text, l.col, l.row});
    w.overlay.corner = corner;
    ++w.overlay.version;
    w.video.dirty = true;
}

void sdl_host_present_now() {
    show_when_graphics();
    w.video.coloursBuilt = false;
    present(true);
}

void sdl_host_wait_frame() {
    const double due = w.pacer.deadline(seconds());
    // One wait can end early, on an event or a key repeat, so the clock is checked again against
    // the same deadline.
    while (seconds() < due) {
        wait_event_until(due);
        pump();
    }
    w.pacer.begin(seconds());
}

void sdl_host_wait_a_while() { wait_event_until(seconds() + 0.05); }

void sdl_host_tone(int16 frequency, int ticks) {
    if (!w.sound.synth) return;
    // No more than a frame or two ahead: a rewind's sound keeps up with its picture.
    constexpr double kAheadTicks = 20;
    // A tone too far ahead is dropped, not delayed. At tick 1000 with nextTone 1015, a 10-tick
    // tone starts at 1015 and moves nextTone to 1025; further tones are then refused until tick
    // 1005.
    if (playerInput.nextTone > now_ticks() + kAheadTicks) return;
    // After a quiet spell nextTone lies in the past; the tone then starts now.
    playerInput.nextTone = std::max(playerInput.nextTone, now_ticks());
    w.sound.synth->queue(frequency, ticks, playerInput.nextTone);
    playerInput.nextTone += ticks;
}

void sdl_host_silence() {
    if (w.sound.synth) w.sound.synth->silence();
    playerInput.nextTone = 0;
}

void sdl_host_drop_keys() { w.input.pending.clear(); }

double sdl_host_seconds() { return seconds(); }

void sdl_host_while_waiting(void (*hook)()) { playerInput.waitHook = hook; }

bool sdl_host_next_press(bool& pad, int& code, double wait) {
    playerInput.capturing = true;
    playerInput.captured = -1;
    const double end = seconds() + wait;
    // Events are taken before the time is checked, so even a zero wait looks once. On false, pad
    // and code are left as they were.
    for (;;) {
        pump();
        present();
        if (playerInput.captured >= 0) {
            pad = playerInput.capturedPad;
            code = playerInput.captured;
            return true;
        }
        if (seconds() >= end) {
            playerInput.capturing = false;
            return false;
        }
        wait_event_until(std::min(end, seconds() + 0.05));
    }
}
