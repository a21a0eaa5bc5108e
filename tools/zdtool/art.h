// Pictures drawn as character grids, and the title tune written as note
// names: the readable sources the shipped pictures and tune come from.
#pragma once

#include <string>
#include <vector>

#include "tools/zdtool/png_io.h"

namespace zd {

// A grid file: `kind sprite|tile`, lines `colour C index N`, `colour C
// ramp R G B shade D` (levels 0..2 of red, green, blue; shade 1..9) or
// `colour C clear` (a sprite's transparent pixel), then `picture` and 21
// lines of 21 characters. ';' starts a comment line.
IndexedImage parse_grid(const std::string& text);

// Palette index of ramp (red, green, blue levels 0..2) at shade 1..9.
int ramp_index(int red, int green, int blue, int shade);

// A tune source: note names such as C5, F#4 or Bb3, optionally `*N` to hold
// a note for N beats; ';' starts a comment. Gives the frequencies in Hz.
std::vector<int> parse_tune(const std::string& text);
// The tune file: the count, then one frequency per line, CR LF line ends.
std::string format_sng(const std::vector<int>& notes);

}  // namespace zd
