// The host of tests and the headless run: a virtual tone clock that jumps
// instead of waiting, no window and no sound.
#include "platform/host.h"
#include "platform/machine.h"

Host host;
VirtualHost virtualHost;

namespace {
double vnow() { return virtualHost.clock; }
void vwait_until(double ticks) {
    if (ticks > virtualHost.clock) virtualHost.clock = ticks;
}
void vtone(int16, int, double) {}
void vsilence() { machine.toneCount = 0; }
void vwait_key_down(double seconds) {
    ++virtualHost.keyWaits;
    virtualHost.lastKeyWaitSeconds = seconds;
}
}  // namespace

double virtual_now() { return virtualHost.clock; }

void use_virtual_host() {
    virtualHost = {};
    host = Host{vnow, vwait_until, vtone, vsilence, vwait_key_down, nullptr, nullptr, nullptr, nullptr, nullptr};
}
