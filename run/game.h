// The program's course: start-up, then frames for ever.
#pragma once

#include "platform/platform.h"

// From loading the level to the border around the window, the title and
// its tune on the way.
void start_game();
// The seven steps of one frame, in their order.
void run_frame();
// One frame as every run steps it, the frame loop, a rewind's re-run and
// the solver alike: between its marks, so the host and the watchers see it
// begin and end.
void step_frame();
[[noreturn]] void run_game();
// The frame loop alone, going on from a snapshot restored between frames.
[[noreturn]] void run_frames();

// Runs the game to its end and gives the exit status: the program's own,
// or 1 after a fatal error, which `report` has shown. A game that ended
// while a watcher sent the run on elsewhere (RunGoesOn) goes on with the
// frame loop. Files are closed after.
int run_program(void (*report)(const FatalError&), void (*body)() = run_game);
