// The host table from the game, and a platform header past platform.h.
#include "platform/machine.h"
void wait() { host.wait_until(host.now() + 1); }
