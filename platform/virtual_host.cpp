// The host of tests and the headless run: a virtual tone clock that jumps
// instead of waiting, no window and no sound.
#include "platform/host.h"
#include "platform/machine.h"

Host host;

namespace {
double virtualClock = 0;

double vnow() { return virtualClock; }
void vwait_until(double ticks) {
    if (ticks > virtualClock) virtualClock = ticks;
}
void vtone(int16, int, double) {}
void vsilence() { machine.toneCount = 0; }
void vwait_key_down(double) {}
void nothing() {}
}  // namespace

double virtual_now() { return virtualClock; }

void use_virtual_host() {
    virtualClock = 0;
    host = Host{vnow, vwait_until, vtone, vsilence, vwait_key_down, nothing, nothing, nothing, nothing, nothing};
}
