// SIGINT, SIGTERM and SIGHUP end a run cleanly in either mode: the handler
// only notes the signal, and the run stops at its next safe point (a frame,
// a key poll, a tone, an event pump), where every output is whole.
#pragma once

#include "os/os.h"

// Installs the handlers. A second signal of the same kind is not caught,
// so a run stuck where no safe point comes can still be ended.
using os::catch_stop_signals;
// The signal that asked the run to stop, or 0.
using os::stop_signal;
// Throws ProgramExit{128 + n} once signal n came.
void stop_if_signalled();
