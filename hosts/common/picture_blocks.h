// The picture in blocks of 8x8 pixels, the text cells, for a host that
// presents only what changed: which blocks changed, as few rectangles as
// are worth sending, and the overlay of text over the picture as a layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/window.h"

// A bit for each of the 40 block columns, a word for each of the 25 block rows.
constexpr int kBlockCols = kScreenW / 8, kBlockRows = kScreenH / 8;
using Blocks = std::array<std::uint64_t, kBlockRows>;

struct BlockRect {
    int x0, y0, x1, y1;  // in blocks, the ends excluded
};

Blocks all_blocks();
bool any_block(const Blocks& b);
// The blocks whose pixels differ between the machine's screen and `seen`,
// the screen as last presented (320x200).
Blocks changed_blocks(const std::vector<std::uint8_t>& seen);
// Adds the blocks that show a palette entry marked in `entries`.
void add_blocks_showing(const bool (&entries)[256], Blocks& blocks);
// Runs of blocks in each row, joined downwards where the next row has the
// same run.
std::vector<BlockRect> rects_of(const Blocks& blocks);
// Few enough rectangles: each row's runs as one, then all as one.
std::vector<BlockRect> rects_to_send(Blocks blocks);

// What the host shows over the game's picture and beside it (the timer).
struct Overlay {
    std::vector<OverlayLine> lines;  // over the picture, each on a dark box
    std::string corner;              // in a corner of the window outside the picture
    std::uint32_t version = 0;       // bumped on every change, so the window presents again
};

// A colour component under an overlay's box: dark enough that white text
// reads over the brightest picture, and the picture still shows through.
constexpr std::uint8_t under_box(std::uint8_t component) { return static_cast<std::uint8_t>(component / 8); }

// The overlay at picture size: for each pixel 0 (the picture), 1 (a box
// that darkens it) or 2 (text); and the blocks it covers.
struct OverlayLayer {
    enum : std::uint8_t { kNone, kBox, kText };
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(kScreenW) * kScreenH);
    Blocks blocks{};
};

// The picture in a window's colours (`colours` for each palette entry,
// `dim` under the overlay's boxes, `white` for its text) for the blocks of
// `r`, into `composed` (320x200); the machine's screen there becomes the
// one last presented, in `seen`.
void compose_blocks(const BlockRect& r, const std::uint32_t (&colours)[256], const std::uint32_t (&dim)[256],
                    std::uint32_t white, const OverlayLayer& layer, std::vector<std::uint32_t>& composed,
                    std::vector<std::uint8_t>& seen);

// Draws the overlay into the layer: a box two pixels wider than each
// line's text cells, then the text over all the boxes; the corner text, when
// there is no room for it beside the picture, at the picture's top right.
void build_overlay_layer(const Overlay& overlay, bool cornerInPicture, OverlayLayer& layer);
