// The machine the game runs on: every host service the game uses, as free
// functions over plain bytes. Nothing here knows about the host; the window
// and the headless run differ only behind host.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/game_file_names.h"

using int16 = std::int16_t;
using int32 = std::int32_t;

// The one way the program stops on failure. Thrown where the failure
// happens, caught only in main, which reports it.
struct FatalError {
    const char* message;  // the system's own text, e.g. "File not found"
    std::string detail;   // where it happened, for the person reading it
};

// Thrown by end_program and by a run's frame limit; main exits with status.
struct ProgramExit {
    int status;
};

// Thrown by end_program instead when a watcher sent the run on from another
// point (go_on_between_frames): the game ended, the run did not. Caught only
// by run_program, which goes on with the frame loop.
struct RunGoesOn {};

[[noreturn]] void fatal(const char* message, std::string detail = {});

// The rounding every real-to-integer conversion uses: nearest, ties to even.
long long round_half_even(long double value);

// Display: 320x200 palette indices, 256 entries of 6-bit components.
constexpr int kScreenW = 320;
constexpr int kScreenH = 200;
void set_graphics_mode();
void set_text_colour(int16 colour);
void set_palette_entry(int16 index, int32 packed);
void clear_screen();
void fill_box(int16 x1, int16 y1, int16 x2, int16 y2, int16 colour);
void draw_box(int16 x1, int16 y1, int16 x2, int16 y2, int16 colour);
void set_pixel(int16 x, int16 y, int16 colour);
// set_pixel over a block given column by column, `height` values a column,
// for each value above 0; the others leave the screen as it is.
void set_pixels(int16 x, int16 y, const int16* columns, int width, int height);
int16 get_pixel(int16 x, int16 y);
// block: width in bits, height, pixels (little-endian); size bounds the read.
void put_image(int16 x, int16 y, const std::uint8_t* block, std::size_t size);
void print_char(std::uint8_t ch);

// Tone generator: frequency in Hz, duration in system-clock ticks.
void play_tone(int16 frequency, float duration);

// Keyboard: "" when nothing waits, one char, or "\0" + scan code.
std::string read_key();
// Scan codes of the extended keys the game knows, and the Esc character.
constexpr char kScanUp = 'H';
constexpr char kScanLeft = 'K';
constexpr char kScanRight = 'M';
constexpr char kScanDown = 'P';
constexpr char kEscChar = 27;

// Clock: seconds, cut short by a key going down.
void wait_seconds(float seconds);
// A silent wait of tone-clock ticks, for a title with no notes to play.
void wait_ticks(double ticks);

// Random source with a fixed start.
float random_unit();

// Files of the current directory, by the names of game_file_names.h; the
// host may read them from elsewhere (game_files.h).
void open_text(const char* name, int16 number);
int16 read_int(int16 number);
void close_text(int16 number);
// Returns the length of the data block copied into destination.
std::size_t load_image_file(const char* name, std::uint8_t* destination, std::size_t capacity);

[[noreturn]] void end_program();

// Moments of a run that the host and whoever watches the run (a replay, a
// recording, a trace) need to see: presenting, pacing, feeding keys.
void mark_level_loaded();
void mark_title_shown();
void mark_frame_begin();
void mark_frame_end();
