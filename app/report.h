#pragma once
#include "platform/platform.h"

constexpr const char* kHitAnyKey = "Hit any key to return to system";

// The message, then the prompt, then where it happened.
void report_fatal_to_stderr(const FatalError& error);
