// The real host: a window, the speaker, the keyboard and gamepads, through
// SDL2. Nothing of SDL shows here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window.h"
#include "hosts/common/tone_synth.h"

// Starts SDL and fills `host` and `windowHost`. The window opens hidden and
// appears when the game enters graphics mode, so a failure while the level
// is read stays a terminal message. Without a display it throws FatalError; without an audio
// device the game runs silent with the same timing.
//
// Keys enter the buffer (through push_key, so keyObserver sees each one)
// at once until the first frame begins; during play only inside
// host.frame_begin, so a frame sees exactly the keys that had arrived when
// it began, and a recording can name each key's frame; and at once again
// inside host.wait_key_down and the fatal error's wait. Closing the window
// silences the sound and throws ProgramExit{0}.
void use_sdl_host(const WindowOptions& options);

// Shows the error: the message, then "Hit any key to return to system", on
// new text lines of the screen in a colour that shows, and on stderr; then
// waits for a key or the window's close. Before the window appeared it only
// writes stderr, and waits for a key when stdin is a terminal.
void sdl_host_report_fatal(const FatalError& error);

// Whether the player closed the window: a game that ended so goes no further
// (a pack's next level does not start).
bool sdl_host_closed();

// Closes the audio device and the window. Safe to call more than once.
void sdl_host_shutdown();

// For measuring the audio path: every audio block's stamp from now on (up to
// `capacity`), written by the audio thread; read it after sdl_host_shutdown.
void sdl_host_log_audio(std::vector<SynthStamp>* log, std::size_t capacity);
// The audio device's sample rate, 0 when silent.
int sdl_host_audio_rate();
