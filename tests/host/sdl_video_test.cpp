// The video room on SDL's dummy driver, through both ways of presenting:
// the window's own surface and the renderer (whose software renderer draws
// into that same surface), read back pixel by pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_rooms.h"
#include "hosts/common/window_logic.h"
#include "tests/support/environment.h"

namespace {

// Runs each test once per way of presenting, named by the parameter, and reads the result back
// from the window's surface. The helpers are public because shows_text, a free function, uses them
// too.
class Presenting : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        set_test_env("SDL_VIDEODRIVER", "dummy");
        set_test_env("SDL_AUDIODRIVER", "dummy");
        set_test_env("ZD_PRESENT", GetParam());
        machine = Machine{};
        WindowOptions o;
        o.mute = true;
        use_sdl_host(o);
        // The variable is wanted only while the host is set up, so it is reset here and does not
        // carry the choice into later tests.
        set_test_env("ZD_PRESENT", nullptr);
        set_graphics_mode();
        host.frame_end();  // the window appears with graphics
        window = SDL_GetWindowFromID(1);
        // SDL numbers windows upwards through the life of the process, so after earlier tests this
        // one's id may be above 1.
        for (Uint32 id = 2; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
        ASSERT_NE(window, nullptr);
        // Without this check a host that chose the other way would let both runs test the same
        // path and still pass.
        ASSERT_EQ(sdlhost::presents_on_surface(), std::string(GetParam()) == "surface");
    }
    void TearDown() override { sdl_host_shutdown(); }

  public:
    SDL_Window* window = nullptr;

    SDL_Surface* surface() const { return SDL_GetWindowSurface(window); }

    // The colour at window pixel (x, y) as 0xRRGGBB.
    Uint32 at(int x, int y) const {
        SDL_Surface* s = surface();
        Uint32 pixel = 0;
        // Rows lie pitch bytes apart, which may be more than the width needs, and pixel starts at
        // zero because a format may fill fewer than four bytes.
        std::memcpy(&pixel, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(pixel, s->format, &r, &g, &b);
        return (Uint32{r} << 16) | (Uint32{g} << 8) | b;
    }

    // Worked out afresh on each call, so it follows the window when a test resizes it.
    PictureRect picture() const {
        SDL_Surface* s = surface();
        return fit_picture(s->w, s->h, false);
    }

    // The colour of picture pixel (x, y), read in the middle of its square.
    Uint32 pixel(int x, int y) const {
        const PictureRect p = picture();
        // The odd multiple over twice the width lands mid-square. With a picture 960 wide at x
        // 160, picture pixel 1 covers window pixels 163 to 165, and 3 * 960 / 640 gives 4, so 164
        // is read.
        return at(p.x + (2 * x + 1) * p.w / (2 * kScreenW), p.y + (2 * y + 1) * p.h / (2 * kScreenH));
    }

    // A copy, so a later frame cannot change it. It takes whole rows by pitch, any padding
    // included.
    std::vector<Uint8> snapshot() const {
        SDL_Surface* s = surface();
        const auto* bytes = static_cast<const Uint8*>(s->pixels);
        return std::vector<Uint8>(bytes, bytes + static_cast<std::size_t>(s->pitch) * s->h);
    }

    void push_window_event(Uint8 event) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&e);
        host.wait_key_down(0);  // the host takes its events
    }

    // The overlay reaches the window only when a frame ends, so both are done here. Each call
    // replaces the lines and the corner text together.
    void show_overlay(const std::vector<OverlayLine>& lines, const std::string& corner = {}) const {
        sdlhost::set_overlay(lines, corner);
        host.frame_end();
    }
};

// Entry 3 of the default palette, (0, 42, 42) in six bits, and a quarter of it.
constexpr Uint32 kCyan = 0x00AAAA, kDimCyan = 0x001515, kWhite = 0xFFFFFF;  // under a box, an eighth
constexpr Uint32 kRed = 0xAA0000;  // entry 4

// Whether the text's cells, from picture pixel (x, y), show `text` in white
// on `ground`, pixel for pixel of the 8x8 font.
::testing::AssertionResult shows_text(const Presenting& t, const std::string& text, int x, int y, Uint32 ground) {
    for (std::size_t i = 0; i < text.size(); ++i)
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx) {
                // The high bit of a font row is its leftmost pixel. The cast keeps a character
                // above 127 from becoming a negative index.
                const bool lit = kFont8x8[static_cast<std::uint8_t>(text[i])][gy] & (0x80 >> gx);
                const int px = x + static_cast<int>(i) * 8 + gx, py = y + gy;
                const Uint32 got = t.pixel(px, py);
                if (got != (lit ? kWhite : ground))
                    return ::testing::AssertionFailure() << "picture pixel " << px << "," << py << " is " << std::hex << got;
            }
    return ::testing::AssertionSuccess();
}

TEST_P(Presenting, OverlayLinesShowOverThePictureOnADarkBoxAndGoAgain) {
    fill_box(0, 0, 319, 199, 3);
    host.frame_end();
    const auto drawn = machine.screenVersion;
    // Each line gives its text, then column and row in cells of 8 pixels: "paused" starts at
    // picture pixel (136, 96) and ends before x 184. The empty third line must leave no mark.
    show_overlay({{"paused", 17, 12}, {"F1 help", 0, 24}, {"", 5, 5}});
    EXPECT_TRUE(shows_text(*this, "paused", 17 * 8, 12 * 8, kDimCyan));
    EXPECT_TRUE(shows_text(*this, "F1 help", 0, 24 * 8, kDimCyan));
    // These three reads pin the box's margin: one pixel out on the left is dimmed, three out is
    // not, and on the right x 186, two past the text's end, is plain again.
    EXPECT_EQ(pixel(17 * 8 - 1, 12 * 8 - 1), kDimCyan) << "the box reaches past the text";
    EXPECT_EQ(pixel(17 * 8 - 3, 12 * 8), kCyan);
    EXPECT_EQ(pixel(23 * 8 + 2, 12 * 8 + 4), kCyan);
    for (int y = 5 * 8 - 2; y < 6 * 8 + 2; ++y)
        for (int x = 5 * 8 - 2; x < 5 * 8 + 2; ++x) ASSERT_EQ(pixel(x, y), kCyan) << "an empty line shows a box";
    EXPECT_EQ(machine.screenVersion, drawn);
    for (const auto& row : machine.screen)
        for (const std::uint8_t c : row) ASSERT_EQ(c, 3) << "the overlay went into the machine's screen";

    // The area scanned is the text with two pixels round it, so a leftover edge of the box would
    // be found as well as leftover letters.
    show_overlay({});
    for (int y = 12 * 8 - 2; y < 13 * 8 + 2; ++y)
        for (int x = 17 * 8 - 2; x < 23 * 8 + 2; ++x) ASSERT_EQ(pixel(x, y), kCyan) << x << "," << y;
}

TEST_P(Presenting, CornerGoesBesideThePictureWhenThereIsRoomElseOverIt) {
    fill_box(0, 0, 319, 199, 3);
    show_overlay({}, "1:02.50");
    // A 4:3 window has no room beside the picture: the text is in the
    // picture's top right text cells.
    EXPECT_TRUE(shows_text(*this, "1:02.50", (40 - 7) * 8, 0, kDimCyan));

    // At 720 high a 4:3 picture is 960 wide, which leaves 320 to share between two bars. Seven
    // characters at 16 pixels and a margin of 4 take 116, so the text fits in one.
    SDL_SetWindowSize(window, 1280, 720);  // wide: bars of 160 pixels
    host.wait_key_down(0);
    host.frame_end();
    ASSERT_EQ(surface()->w, 1280);
    EXPECT_EQ(pixel(319, 0), kCyan) << "the picture's corner is the picture again";
    // In the window's top right corner, two window pixels to a font pixel.
    auto beside = [&](const std::string& text) -> ::testing::AssertionResult {
        // For seven characters left is 1280 - 4 - 112 = 1164.
        const int left = 1280 - 4 - static_cast<int>(text.size()) * 16, top = 4;
        for (std::size_t i = 0; i < text.size(); ++i)
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    const bool lit = kFont8x8[static_cast<std::uint8_t>(text[i])][gy] & (0x80 >> gx);
                    const int x = left + (static_cast<int>(i) * 8 + gx) * 2, y = top + gy * 2;
                    // Two opposite corners stand for the 2x2 block of each font pixel. The ground
                    // here is the black bar, not a dimmed picture.
                    for (const Uint32 got : {at(x, y), at(x + 1, y + 1)})
                        if (got != (lit ? kWhite : 0u))
                            return ::testing::AssertionFailure() << "window pixel " << x << "," << y << " of " << text;
                }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(beside("1:02.50"));
    // Only the last digit differs, so this fails if the old 0 is left showing under the new 1.
    show_overlay({}, "1:02.51");
    EXPECT_TRUE(beside("1:02.51"));
}

// A picture made of changed pieces is the same as the picture made whole.
TEST_P(Presenting, WhatChangedPiecesTogetherIntoTheWholePicture) {
    struct Step {
        const char* what;
        void (*change)();
    };
    // The steps build on each other and their order matters: entry 4 is recoloured once a box of
    // it is on screen, entry 14 while only the far corner shows it, and the box of entry 1 is
    // drawn while "hello" lies over pixels 24 to 63 of rows 40 to 47.
    const Step steps[] = {
        {"a corner pixel", [] { set_pixel(0, 0, 15); }},
        {"the far corner pixel", [] { set_pixel(319, 199, 14); }},
        {"a box across blocks", [] { fill_box(101, 53, 139, 91, 4); }},
        {"two boxes apart", [] { fill_box(8, 8, 15, 15, 2); fill_box(300, 180, 310, 190, 5); }},
        {"a colour", [] { set_palette_entry(4, 63); }},
        {"an overlay", [] { sdlhost::set_overlay({{"hello", 3, 5}}, ""); }},
        {"under the overlay", [] { fill_box(20, 36, 60, 50, 1); }},
        {"a colour under the overlay", [] { set_palette_entry(1, 63 * 65536); }},
        {"the colour of one pixel", [] { set_palette_entry(14, 63 * 256); }},
        {"a colour nothing shows", [] { set_palette_entry(200, 63); }},
        {"the overlay gone", [] { sdlhost::set_overlay({}, ""); }},
        {"many scattered pixels", [] { for (int i = 0; i < 300; ++i) set_pixel((i * 37) % 320, (i * 53) % 200, i % 16); }},
        {"the same pixels again", [] { for (int i = 0; i < 300; ++i) set_pixel((i * 37) % 320, (i * 53) % 200, i % 16); }},
        {"everything", [] { fill_box(0, 0, 319, 199, 9); }},
    };
    for (const Step& step : steps) {
        step.change();
        host.frame_end();
        // Taken before the exposed event, since the next frame end paints over the same surface.
        const std::vector<Uint8> pieces = snapshot();
        push_window_event(SDL_WINDOWEVENT_EXPOSED);  // asks for the whole picture
        host.frame_end();
        const std::vector<Uint8> whole = snapshot();
        const auto [a, b] = std::mismatch(pieces.begin(), pieces.end(), whole.begin());
        // The byte offset is turned back into a place, at four bytes to a pixel: with a pitch of
        // 2560, offset 5128 is row 2, pixel 2.
        ASSERT_TRUE(a == pieces.end()) << "after " << step.what << ": window pixel "
                                       << (a - pieces.begin()) % surface()->pitch / 4 << ","
                                       << (a - pieces.begin()) / surface()->pitch << " differs from the whole picture";
    }
}

TEST_P(Presenting, NothingIsDrawnWhileNobodySeesTheWindowAndAllWhenSeenAgain) {
    struct Case {
        Uint8 gone, back;
    };
    for (const Case c : {Case{SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
                         Case{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}}) {
        fill_box(0, 0, 319, 199, 3);
        host.frame_end();
        push_window_event(c.gone);
        SDL_Surface* s = surface();
        // Magenta is none of the colours this test draws, so the centre shows whether anything was
        // presented while unseen, and any of it left afterwards shows an incomplete repaint.
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 0, 255));  // what a hidden window may hold
        // The game goes on at its pace meanwhile: frames begin and end.
        for (int frame = 0; frame < 3; ++frame) {
            host.frame_begin();
            // Entries 6, 7 and 6 in turn, so each frame has a real change that could have been
            // drawn.
            fill_box(0, 0, 319, 199, static_cast<int16>(6 + frame % 2));
            host.frame_end();
        }
        fill_box(0, 0, 319, 199, 4);
        // The overlay changes while unseen as well, and must appear with the picture on return.
        sdlhost::set_overlay({}, "0:01.00");
        host.frame_end();
        EXPECT_EQ(at(s->w / 2, s->h / 2), 0xFF00FFu) << "drawn while event " << int{c.gone};
        push_window_event(c.back);
        host.frame_end();
        // A sparse grid over the picture. The columns stop short of 262, which is where the corner
        // text's box may begin, two pixels left of its first cell at 264.
        for (int y = 1; y < kScreenH; y += 7)
            for (int x = 0; x < kScreenW - 7 * 8 - 2; x += 5) ASSERT_EQ(pixel(x, y), kRed) << "after event " << int{c.back};
        EXPECT_TRUE(shows_text(*this, "0:01.00", (40 - 7) * 8, 0, 0x150000));  // red under a box
        // Cleared so that the second case does not start with this text in its picture.
        sdlhost::set_overlay({}, "");
    }
}

TEST_P(Presenting, APaletteChangeRecoloursWithoutARedraw) {
    fill_box(0, 0, 319, 199, 3);
    host.frame_end();
    EXPECT_EQ(pixel(160, 100), kCyan);
    const auto drawn = machine.screenVersion;
    // Blue is in the high byte, green in the middle and red in the low one, six bits each, so 63
    // comes out as 0xFF just as 42 came out as 0xAA.
    set_palette_entry(3, 63 * 65536 + 63 * 256);  // (0, 63, 63)
    host.frame_end();
    EXPECT_EQ(machine.screenVersion, drawn);
    EXPECT_EQ(pixel(0, 0), 0x00FFFFu);
    EXPECT_EQ(pixel(319, 199), 0x00FFFFu);
}

// The same string is the value given to the host and the suffix of the test's name, so a new one
// must be fit for both; GoogleTest takes letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(BothWays, Presenting, ::testing::Values("surface", "renderer"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
