// The browser's names for keys and pad buttons in the window interface's
// codes: KeyboardEvent.code, which names a key by its place whatever the
// layout, and the standard gamepad mapping's button numbers.
#pragma once

#include <string>

// The usage code of a KeyboardEvent.code ("KeyA", "ArrowLeft", "Numpad4"),
// or -1 for a key the interface has no code for.
int web_key_code(const std::string& code);
// The interface's button for a standard mapping's button number, or -1
// (the triggers, which the interface has no button for).
int web_pad_button(int standard);
