// Sprite files through draw_sprite, and the same file as the title picture.
// Three leading bytes choose the object code and the screen point.
#include <string>

#include "assets/sprites.h"
#include "fuzz_support.h"
#include "present/block_text.h"
#include "present/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InScratch here;
    std::uint8_t c[3];
    const std::string file = split_control(data, size, c);
    const auto code = static_cast<int16>(c[0] % 11);
    fuzz_write((std::to_string(code) + ".spr").c_str(), file);
    fuzz_write("2.spr", file);

    fuzz_fresh_run();
    set_graphics_mode();
    run_expecting_any_end([&] {
        const auto x = static_cast<int16>(c[1] % 340 - 10), y = static_cast<int16>(c[2] % 220 - 10);
        draw_sprite(x, y, code);
        draw_sprite(x, y, code);  // from memory now
    });
    close_text(1);

    fuzz_fresh_run();
    run_expecting_any_end([] {
        set_graphics_mode();
        set_text_colour(4);
        setup_palette();
        show_title();
    });
    close_text(1);
    return 0;
}
