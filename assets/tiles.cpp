#include "assets/tiles.h"

#include <string>

TileStore tiles;

void draw_tile(int16 x, int16 y, int16 code) {
    if (code < 1 || code > 9) return;
    std::uint8_t* image = tiles.tileImages[code];
    if (tiles.tileLoaded[code] == 0) {
        const std::string name = std::to_string(code) + ".GRD";
        const std::size_t length = load_image_file(name.c_str(), image, kTileBufferBytes);
        // A picture claiming more pixels than its data block holds would show
        // whatever the buffer held before; refuse it instead.
        const std::size_t width = (image[0] | (image[1] << 8)) / 8;
        const std::size_t height = image[2] | (image[3] << 8);
        if (length < 4 || 4 + width * height > length)
            fatal("Bad file mode", name + ": a " + std::to_string(width) + "x" + std::to_string(height) +
                                       " picture does not fit its " + std::to_string(length) + "-byte data block");
        tiles.tileLoaded[code] = 1;
    }
    put_image(x, y, image, kTileBufferBytes);
}
