// The window lives in a program of its own, the one that links SDL: the
// headless run, the level check and --help load no display, sound or
// windowing library, and start as a small program does.
#pragma once

#include <string>

// Replaces this process by the window's program with the same arguments,
// and --data DIR when `dataDir` is not "". Returns only when that failed,
// with the status to exit with, having said why.
int exec_window_program(char** argv, const std::string& dataDir);
