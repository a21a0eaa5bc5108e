// The browser host: the page's canvas, Web Audio, the keyboard, gamepads
// and touch, through the page's script (web/page.js). The sound is made in
// the page's audio worklet (web_speaker.cpp) from the tones the host posts. Every wait hands the thread back
// to the browser and resumes where it stopped (Asyncify), so the game's
// blocking waits keep their meaning and the machine model stays as it is.
#pragma once

#include "platform/platform.h"
#include "platform/window.h"

struct WebOptions {
    WindowOptions window;     // frames, speed, volume, mute, bindings; a replay ignores the keyboard
    bool holdTitle = false;   // stay on the title picture until the page's gate opens
};

// Fills `host` and `windowHost`. Keys enter the buffer as in the window: at
// once until the first frame, then only as a frame begins, and at once
// inside the waits that a key ends.
void use_web_host(const WebOptions& options);

// The keys and buttons bound anew (the page's settings changed them).
void web_host_bindings(const Bindings& b);

// Shows the error on the screen and on the page, then waits for a key.
void web_host_report_fatal(const FatalError& error);

// Tells the page the program is over: its exit status and, when it did not
// get as far as the game, why.
void web_host_ended(int status, const char* why = "");
