/*
 * Composes the game's screen and the overlay into 32-bit pixels and hands the page the rectangles
 * that need redrawing. Version counters for screen, palette and overlay tell a present cheaply
 * whether anything can have changed; if so, the changed blocks are gathered from all three
 * sources, merged into rectangles and composed. What was last sent is kept in one shared state,
 * which a reset clears.
 */
#include "hosts/web/web_picture.h"

#include <emscripten.h>

#include <vector>

#include "platform/machine.h"

// The page draws the rectangles listed (x, y, w, h in pixels, four ints
// each) from the composed picture.
// clang-format off
EM_JS(void, zd_js_present, (const void* rgba, const int* rects, int count), { Module.zd.present(rgba, rects, count); });
// clang-format on

namespace {

struct PictureRoom {
    std::uint32_t colours[256] = {};
    std::uint32_t dim[256] = {};  // the same darkened, under the overlay's boxes
    bool coloursBuilt = false;
    bool textModeSeen = true;
    std::uint32_t paletteSeen = 0, overlaySeen = 0, screenSeen = 0;
    bool sentOnce = false;
    std::vector<std::uint8_t> seen = std::vector<std::uint8_t>(static_cast<std::size_t>(kScreenW) * kScreenH);
    std::vector<std::uint32_t> composed = std::vector<std::uint32_t>(static_cast<std::size_t>(kScreenW) * kScreenH);
    Overlay overlay;
    OverlayLayer layer;
    std::vector<int> rects;
};

PictureRoom pic;

// The colours anew; the entries whose colour changed are marked.
bool build_colours(bool (&changed)[256]) {
    const auto& palette = machine.graphicsMode ? machine.palette : kVgaDefaultPalette;
    bool any = false;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t r = eight_bits(palette[i][0]), g = eight_bits(palette[i][1]), b = eight_bits(palette[i][2]);
        // Red sits in the lowest byte and opaque alpha in the highest: red 255, green 128, blue 0
        // make 0xFF0080FF.
        const std::uint32_t c = r | g << 8 | b << 16 | 0xFF000000u;
        any |= changed[i] = !pic.coloursBuilt || c != pic.colours[i];
        pic.colours[i] = c;
        pic.dim[i] = under_box(r) | under_box(g) << 8 | under_box(b) << 16 | 0xFF000000u;
    }
    pic.coloursBuilt = true;
    return any;
}

}  // namespace

void reset_web_picture() {
    // The overlay's text and version belong to whoever set them, so they outlive the reset; the
    // rest starts over, and sentOnce being false makes the next present a whole one.
    const Overlay overlay = pic.overlay;
    pic = PictureRoom{};
    pic.overlay = overlay;
}

Overlay& web_overlay() { return pic.overlay; }

bool present_web_picture(bool whole) {
    if (!machine.graphicsMode) {
        pic.textModeSeen = true;
        return false;
    }
    whole = whole || !pic.sentOnce || pic.textModeSeen;
    const bool overlayChanged = pic.overlaySeen != pic.overlay.version;
    if (!whole && !overlayChanged && pic.paletteSeen == machine.paletteVersion && pic.screenSeen == machine.screenVersion)
        return false;
    if (whole) pic.coloursBuilt = false;
    Blocks changed = whole ? all_blocks() : changed_blocks(pic.seen);
    if (whole || pic.paletteSeen != machine.paletteVersion) {
        bool entries[256];
        // A pixel whose index stayed the same still looks different when its palette entry
        // changed, so the blocks showing such entries are added. A whole present has every block
        // already.
        if (build_colours(entries) && !whole) add_blocks_showing(entries, changed);
    }
    if (overlayChanged) {
        // Copied before the layer is rebuilt: blocks the old text leaves must be redrawn too, or
        // it would stay on the canvas.
        const Blocks before = pic.layer.blocks;
        build_overlay_layer(pic.overlay, true, pic.layer);
        for (int row = 0; row < kBlockRows; ++row) changed[row] |= before[row] | pic.layer.blocks[row];
    }
    // Noted even when no block turns out to differ, so the same versions are not compared again at
    // the next present.
    pic.textModeSeen = false;
    pic.sentOnce = true;
    pic.paletteSeen = machine.paletteVersion;
    pic.screenSeen = machine.screenVersion;
    pic.overlaySeen = pic.overlay.version;
    if (!any_block(changed)) return false;
    pic.rects.clear();
    for (const BlockRect& r : rects_to_send(changed)) {
        compose_blocks(r, pic.colours, pic.dim, 0xFFFFFFFFu, pic.layer, pic.composed, pic.seen);
        // Blocks are 8 pixels square and x1, y1 lie just past the end: columns 2 to 5, rows 1 to 3
        // become 16, 8, 24, 16.
        pic.rects.insert(pic.rects.end(), {r.x0 * 8, r.y0 * 8, (r.x1 - r.x0) * 8, (r.y1 - r.y0) * 8});
    }
    zd_js_present(pic.composed.data(), pic.rects.data(), static_cast<int>(pic.rects.size() / 4));
    return true;
}
