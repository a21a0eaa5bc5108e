// The player's room: the host's own actions as the input room sees them,
// and what the player's side of the window asks of the host.
#pragma once

#include "platform/bindings.h"

namespace sdlhost {

struct PlayerInputState {
    int down[kActionCount] = {};     // keys and buttons holding each host action
    int pressed[kActionCount] = {};  // presses not yet taken
    bool swallowText = false;        // a bound key went down: its character is not the game's
    bool capturing = false;          // the key setup waits for a press
    bool capturedPad = false;
    int captured = -1;
    void (*waitHook)() = nullptr;
    bool heldAway = false;           // held while unfocused since the last look
    double nextTone = 0;             // tone clock where the next outside tone starts
};

extern PlayerInputState playerInput;

}  // namespace sdlhost
