/*
 * Draws tiles from a store filled on demand: a code's first drawing loads its image and checks the
 * size in its header before anything is shown.
 */
#include "assets/tiles.h"

#include <string>

TileStore tiles;

TileSize tile_size(const std::uint8_t* block, std::size_t length) {
    TileSize size;
    if (length < 4) return size;
    // Both numbers come low byte first, the width stored times 8: bytes 160, 0, 20, 0 give 20x20,
    // which needs 404 bytes with the header.
    size.width = (block[0] | (block[1] << 8)) / 8;
    size.height = block[2] | (block[3] << 8);
    size.fits = 4 + size.width * size.height <= length;
    return size;
}

void draw_tile(int16 x, int16 y, int16 code) {
    if (code < 1 || code > 9) return;
    std::uint8_t* image = tiles.tileImages[code];
    if (tiles.tileLoaded[code] == 0) {
        const std::string name = numbered_name(code, kTileKind).text;
        const std::size_t length = load_image_file(name.c_str(), image, kTileBufferBytes);
        // A picture claiming more pixels than its data block holds would show
        // whatever the buffer held before; refuse it instead.
        const TileSize size = tile_size(image, length);
        if (!size.fits)
            fatal("Bad file mode", name + ": a " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                       " picture does not fit its " + std::to_string(length) + "-byte data block");
        // Set after the size check, so an image counts as loaded only once its header was tested.
        tiles.tileLoaded[code] = 1;
    }
    put_image(x, y, image, kTileBufferBytes);
}
