// Image files through load_image_file and put_image, and tile files through
// draw_tile. Five leading bytes choose where: the tile's window cell and code,
// and a free screen point for the direct put.
#include <string>
#include <vector>

#include "assets/tiles.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InScratch here;
    std::uint8_t c[5];
    const std::string file = split_control(data, size, c);
    const int dc = c[0] % 9 - 4, dr = c[1] % 9 - 4;
    const int16 code = static_cast<int16>(c[2] % 9 + 1);
    const std::string name = std::to_string(code) + ".GRD";
    fuzz_write(name.c_str(), file);

    fuzz_fresh_run();
    set_graphics_mode();
    run_expecting_any_end([&] {
        const auto x = static_cast<int16>(21 * dc + 150), y = static_cast<int16>(21 * dr + 90);
        draw_tile(x, y, code);
        draw_tile(x, y, code);  // from memory now
    });

    // The block in a buffer of exactly its own length, so a read past it shows.
    run_expecting_any_end([&] {
        std::vector<std::uint8_t> buffer(kTileBufferBytes);
        const std::size_t length = load_image_file(name.c_str(), buffer.data(), buffer.size());
        const std::vector<std::uint8_t> block(buffer.begin(), buffer.begin() + static_cast<long>(length));
        put_image(static_cast<int16>(c[3] % 330 - 5), static_cast<int16>(c[4] % 210 - 5), block.data(), block.size());
    });
    return 0;
}
