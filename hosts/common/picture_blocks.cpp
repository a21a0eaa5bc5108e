/*
 * Finds which 8x8 blocks of the screen need presenting again and colours them. Block sets are bit
 * masks, bit c of a row's word standing for column c; they are turned into rectangles, and
 * compose_blocks fills one rectangle at a time. It also copies the screen's pixels into `seen`,
 * which changed_blocks compares with next time, so a changed block that is not composed still
 * counts as changed while it differs. The overlay layer has to be built before blocks are composed
 * with it.
 */
#include "hosts/common/picture_blocks.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kAllColumns = (std::uint64_t{1} << kBlockCols) - 1;
// Past this many rectangles one request each costs more than sending the
// rows whole.
constexpr std::size_t kMostRects = 48;

}  // namespace

Blocks all_blocks() {
    Blocks b;
    b.fill(kAllColumns);
    return b;
}

bool any_block(const Blocks& b) {
    return std::any_of(b.begin(), b.end(), [](std::uint64_t bits) { return bits != 0; });
}

Blocks changed_blocks(const std::vector<std::uint8_t>& seen) {
    Blocks changed{};
    for (int row = 0; row < kBlockRows; ++row) {
        std::uint64_t bits = 0;
        for (int y = row * 8; y < row * 8 + 8; ++y) {
            const std::uint8_t* now = machine.screen[y];
            const std::uint8_t* then = &seen[static_cast<std::size_t>(y) * kScreenW];
            if (std::memcmp(now, then, kScreenW) == 0) continue;
            for (int c = 0; c < kBlockCols; ++c) {
                // Eight one-byte pixels are compared as one 64-bit value; memcpy makes that work
                // at any alignment.
                std::uint64_t a, b;
                std::memcpy(&a, now + c * 8, 8);
                std::memcpy(&b, then + c * 8, 8);
                bits |= std::uint64_t{a != b} << c;
            }
        }
        changed[row] = bits;
    }
    return changed;
}

void add_blocks_showing(const bool (&entries)[256], Blocks& blocks) {
    for (int y = 0; y < kScreenH; ++y) {
        const std::uint8_t* row = machine.screen[y];
        std::uint64_t& bits = blocks[y / 8];
        for (int c = 0; c < kBlockCols; ++c) {
            // A block already in the set needs no look at its pixels.
            if ((bits >> c) & 1) continue;
            const std::uint8_t* p = row + c * 8;
            if (entries[p[0]] | entries[p[1]] | entries[p[2]] | entries[p[3]] | entries[p[4]] | entries[p[5]] |
                entries[p[6]] | entries[p[7]])
                bits |= std::uint64_t{1} << c;
        }
    }
}

// `open` holds the rectangles that reach down to the row above. A run with the same two ends
// extends one of them, and any other run starts anew. Columns 3 and 4 set in rows 5 and 6 give {3,
// 5, 5, 6}, then {3, 5, 5, 7}.
std::vector<BlockRect> rects_of(const Blocks& blocks) {
    std::vector<BlockRect> done, open, next;
    // One step past the last row, with no bits set, moves the rectangles still open at the bottom
    // into `done`.
    for (int row = 0; row <= kBlockRows; ++row) {
        const std::uint64_t bits = row < kBlockRows ? blocks[row] : 0;
        next.clear();
        for (int c = 0; c < kBlockCols;) {
            if (!((bits >> c) & 1)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < kBlockCols && ((bits >> end) & 1)) ++end;
            const auto same = std::find_if(open.begin(), open.end(), [&](const BlockRect& r) { return r.x0 == c && r.x1 == end; });
            if (same != open.end()) {
                next.push_back(BlockRect{c, same->y0, end, row + 1});
                // Taken out because it lives on in `next`; what remains in `open` after the row
                // has ended and is finished.
                open.erase(same);
            } else {
                next.push_back(BlockRect{c, row, end, row + 1});
            }
            c = end;
        }
        done.insert(done.end(), open.begin(), open.end());
        open.swap(next);
    }
    return done;
}

std::vector<BlockRect> rects_to_send(Blocks blocks) {
    std::vector<BlockRect> rects = rects_of(blocks);
    if (rects.size() <= kMostRects) return rects;
    for (auto& bits : blocks)
        if (bits) {
            // Both builtins are undefined for zero, hence the test for an empty row above.
            const int first = __builtin_ctzll(bits), last = 63 - __builtin_clzll(bits);
            // Fills the gaps between the first and last set bits: with bits 2 and 5 set, 63 & ~3
            // is 60, which is columns 2 to 5. Blocks that did not change are then sent too.
            bits = ((std::uint64_t{1} << (last + 1)) - 1) & ~((std::uint64_t{1} << first) - 1);
        }
    rects = rects_of(blocks);
    if (rects.size() <= kMostRects) return rects;
    BlockRect all{kBlockCols, kBlockRows, 0, 0};
    for (const BlockRect& r : rects)
        all = BlockRect{std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
    return {all};
}

void build_overlay_layer(const Overlay& overlay, bool cornerInPicture, OverlayLayer& layer) {
    std::vector<OverlayLine> lines = overlay.lines;
    const std::string& corner = overlay.corner;
    // Placed so that its last character falls in the rightmost text column.
    if (cornerInPicture && !corner.empty())
        lines.push_back(OverlayLine{corner, kBlockCols - static_cast<int>(corner.size()), 0});
    // The layer is reused between calls, so what the previous overlay left has to go first.
    std::fill(layer.pixels.begin(), layer.pixels.end(), OverlayLayer::kNone);
    layer.blocks.fill(0);
    auto mark = [&](int x, int y, std::uint8_t what) {
        // Boxes may stick out of the picture: five letters at column 0 cover x from -2 to 41, and
        // the two pixels on the left are dropped here.
        if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return;
        layer.pixels[static_cast<std::size_t>(y) * kScreenW + x] = what;
        layer.blocks[y / 8] |= std::uint64_t{1} << (x / 8);
    };
    for (const OverlayLine& line : lines) {
        if (line.text.empty()) continue;  // no box around nothing
        const int x0 = line.col * 8 - 2, x1 = (line.col + static_cast<int>(line.text.size())) * 8 + 2;
        for (int y = line.row * 8 - 2; y < line.row * 8 + 10; ++y)
            for (int x = x0; x < x1; ++x) mark(x, y, OverlayLayer::kBox);
    }
    for (const OverlayLine& line : lines)
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            // The cast keeps characters above 127 from becoming negative indexes. The top bit of a
            // glyph row is its leftmost pixel.
            const std::uint8_t* glyph = kFont8x8[static_cast<std::uint8_t>(line.text[i])];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (glyph[y] & (0x80 >> x))
                        mark((line.col + static_cast<int>(i)) * 8 + x, line.row * 8 + y, OverlayLayer::kText);
        }
}

void compose_blocks(const BlockRect& r, const std::uint32_t (&colours)[256], const std::uint32_t (&dim)[256],
                    std::uint32_t white, const OverlayLayer& layer, std::vector<std::uint32_t>& composed,
                    std::vector<std::uint8_t>& seen) {
    const int x0 = r.x0 * 8, x1 = r.x1 * 8;
    // The bits of the columns in `r`, to test a whole row of blocks for overlay at once.
    const std::uint64_t columns = ((std::uint64_t{1} << r.x1) - 1) & ~((std::uint64_t{1} << r.x0) - 1);
    for (int y = r.y0 * 8; y < r.y1 * 8; ++y) {
        const std::uint8_t* src = machine.screen[y];
        std::uint32_t* out = &composed[static_cast<std::size_t>(y) * kScreenW];
        for (int x = x0; x < x1; ++x) out[x] = colours[src[x]];
        std::memcpy(&seen[static_cast<std::size_t>(y) * kScreenW + x0], src + x0, static_cast<std::size_t>(x1 - x0));
        if (!(layer.blocks[y / 8] & columns)) continue;
        const std::uint8_t* over = &layer.pixels[static_cast<std::size_t>(y) * kScreenW];
        // Looks the dim colour up from the screen's pixel, since `out` already holds a finished
        // colour and no longer a palette entry.
        for (int x = x0; x < x1; ++x)
            if (over[x]) out[x] = over[x] == OverlayLayer::kText ? white : dim[src[x]];
    }
}
