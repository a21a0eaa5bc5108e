/*
 * Draws large letters from the screen font and paints the title. The screen itself is the work
 * buffer: each character is printed small, its 64 pixels are read back, and every lit one becomes
 * a filled box.
 */
#include "present/block_text.h"

#include "platform/platform.h"

// Counting starts at 1, so the first letter stands one place right of `column`: column 6 at scale
// 1 puts it at x = 56.
void draw_block_text(int16 column, int16 row, std::string_view text, int16 scale, int16 ramp) {
    const std::size_t len = text.size();
    for (std::size_t i = 1; i <= len; ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i - 1]);
        if (ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 'a' + 'A');
        // The glyph is printed invisibly in the corner, then read back.
        print_char(ch);
        for (int16 x = 0; x < 8; ++x) {
            for (int16 y = 0; y < 8; ++y) {
                if (get_pixel(x, y) == 0) continue;
                // The colour climbs down the glyph: ramp 18 gives 163 in the top row and 166 in
                // the bottom one.
                const auto colour = static_cast<int16>(round_half_even(
                    static_cast<long double>(static_cast<int16>(9 * ramp)) + static_cast<long double>(y) / 2 + 1));
                const auto X = static_cast<int16>((column + static_cast<int16>(i)) * scale * 8 + x * scale);
                const auto Y = static_cast<int16>(row * scale * 8 + y * scale);
                fill_box(X, Y, static_cast<int16>(X + scale - 1), static_cast<int16>(Y + scale - 1), colour);
            }
        }
    }
}

void show_title() {
    const NumberedName name = numbered_name(kTitleSprite, kSpriteKind);
    open_text(name.text, 1);
    // The file's numbers run down each column in turn, 21 by 21 blocks of 8 pixels.
    for (int16 x = 0; x <= 20; ++x) {
        for (int16 y = 0; y <= 20; ++y) {
            const int16 v = read_int(1);
            fill_box(static_cast<int16>(8 * x), static_cast<int16>(8 * y), static_cast<int16>(8 * x + 7),
                     static_cast<int16>(8 * y + 7), v);
        }
    }
    close_text(1);
    draw_block_text(6, 8, "morvax presents", 1, 18);
    draw_block_text(1, 3, "zeltrona", 3, 22);
    draw_block_text(1, 4, "drubis", 3, 23);
    draw_block_text(2, 8, "-part xiro-", 2, 16);
}
