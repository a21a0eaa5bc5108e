// The game palette for artists: a swatch picture and a GIMP palette.
#pragma once

#include <string>

namespace zd {

// Swatches: the five fixed entries, then one ramp per row, darkest at the
// left, then the blacks 248..255. The .gpl names each entry's role.
void write_palette(const std::string& pngPath, const std::string& gplPath);
std::string gpl_text();

}  // namespace zd
