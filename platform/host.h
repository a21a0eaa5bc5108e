// The thin part that differs between the window, the browser and the
// headless run. The machine model calls these; the game never does: it
// marks the moments of a run through platform.h.
#pragma once

#include "platform/platform.h"

struct Host {
    // The tone clock, in ticks since start.
    double (*now)();
    // Blocks until now() >= ticks, keeping the host alive meanwhile.
    void (*wait_until)(double ticks);
    // A tone joins the queue; it sounds from `start` for `ticks` ticks.
    void (*tone_queued)(int16 frequency, int ticks, double start);
    // Stop all sound at once.
    void (*silence)();
    // Wait up to `seconds`, ended early by a key going down.
    void (*wait_key_down)(double seconds);
    // Moments of the run that hosts mark: presenting, pacing, tracing. A
    // host with nothing to do at one leaves it empty.
    void (*level_loaded)();
    void (*title_shown)();
    void (*frame_begin)();
    void (*frame_end)();
    // The game is about to exit with status 0 after its closing text.
    void (*program_ending)();
};

extern Host host;

// The headless host's state: a virtual tone clock that jumps instead of
// waiting. Part of a run's state, so a snapshot brings the clock back too.
struct VirtualHost {
    double clock = 0;  // tone-clock ticks since start
    // Waits for a key (the closing text's): none is waited out, but what was
    // asked is kept, so a run shows how long a player would have waited.
    int keyWaits = 0;
    double lastKeyWaitSeconds = 0;
};
extern VirtualHost virtualHost;

// The headless host: virtual clock, no waiting, no sound.
void use_virtual_host();
// Time on the virtual clock, for tests.
double virtual_now();
