/*
 * Polls the noted signal and unwinds by exception, SIGINT (2) giving 130.
 */
#include "platform/stop_signal.h"

#include "platform/platform.h"

void stop_if_signalled() {
    if (const int n = os::stop_signal()) throw ProgramExit{128 + n};
}
