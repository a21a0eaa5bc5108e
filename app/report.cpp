/*
 * Writes a fatal error to stderr, leaving out an empty detail.
 */
#include "app/report.h"

#include <cstdio>

void report_fatal_to_stderr(const FatalError& error) {
    std::fprintf(stderr, "%s\n%s\n", error.message, kHitAnyKey);
    if (!error.detail.empty()) std::fprintf(stderr, "(%s)\n", error.detail.c_str());
}
