// The real host: a window, the speaker, the keyboard and gamepads, through
// SDL2. Nothing of SDL shows here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/bindings.h"
#include "platform/platform.h"
#include "hosts/common/tone_synth.h"

struct WindowOptions {
    int fps = 70;                 // frames per second of the frame loop
    int scale = 0;                // window size in multiples of 320x240; 0 = largest that fits
    bool fullscreen = false;
    bool mute = false;            // no sound, same timing
    bool squarePixels = false;    // 320x200 as it is instead of the monitor's 4:3
    bool pauseUnfocused = false;  // hold the frame loop and the sound while unfocused
    bool ignoreKeyboard = false;  // keys and gamepads offer nothing (a replay feeds the buffer)
    int audioFrames = 512;        // samples per audio block: 512 keeps the sound within ~20 ms
    int audioRate = 48000;        // samples a second asked of the device; it may give another
    int speed = 100;              // percent of fps for the frame loop, for players who need more time
    int volume = 100;             // percent
    Bindings bindings = default_bindings();  // the keys and pad buttons of every action
};

// Starts SDL and fills `host`. The window opens hidden and appears when the
// game enters graphics mode, so a failure while the level is read stays a
// terminal message. Without a display it throws FatalError; without an audio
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

// Closes the audio device and the window. Safe to call more than once.
void sdl_host_shutdown();

// For measuring the audio path: every audio block's stamp from now on (up to
// `capacity`), written by the audio thread; read it after sdl_host_shutdown.
void sdl_host_log_audio(std::vector<SynthStamp>* log, std::size_t capacity);
// The audio device's sample rate, 0 when silent.
int sdl_host_audio_rate();

// The player's side of the window (player/): the host's own actions,
// text over and beside the picture, presenting and pacing outside the frame
// loop, and a key setup that asks for one key at a time.
struct OverlayText {
    std::string text;      // code page 437, in the game's 8x8 font
    int col = 0, row = 0;  // the cell of the picture's 40x25 text grid where it starts
};
// Takes the waiting events; the host actions pressed since the last call and
// those held now.
ActionInput sdl_host_take_actions();
void sdl_host_overlay(const std::vector<OverlayText>& lines, const std::string& corner);
// The machine's screen and the overlay now, all colours built anew (after
// a snapshot was restored, say).
void sdl_host_present_now();
// Sleeps until the next frame is due, keeping the window alive.
void sdl_host_wait_frame();
// Until an event comes or 50 ms pass.
void sdl_host_wait_a_while();
// A tone at once, outside the game's tone queue.
void sdl_host_tone(int16 frequency, int ticks);
void sdl_host_silence();
// Game keys that arrived but have not reached the buffer are dropped.
void sdl_host_drop_keys();
double sdl_host_seconds();
// Called while the game waits for a key (its closing text); may throw to
// leave the wait.
void sdl_host_while_waiting(void (*hook)());
// Waits for the next key or pad button to go down and gives its scan code or
// button; false when `seconds` passed first.
bool sdl_host_next_press(bool& pad, int& code, double seconds);
