// A PNG file of an indexed picture, written by our own few lines: the
// deflate stream holds stored blocks only, which every reader takes, so no
// compression library comes into the player. A screen is 64 KB so.
#pragma once

#include <cstdint>
#include <string>

// `pixels` is width x height palette indices, row by row; `palette` holds
// `colours` entries of 8-bit red, green and blue. With aspectX and aspectY
// above 0 the file says each pixel is aspectX/aspectY times as high as wide
// (6 and 5 for the 320x200 picture shown at 4:3).
std::string indexed_png(const std::uint8_t* pixels, int width, int height, const std::uint8_t (*palette)[3], int colours,
                        int aspectX = 0, int aspectY = 0);
