/*
 * Checks what the drawing code leaves on the 320 by 200 screen and in the palette. Tests start
 * from fresh_run() or a loaded level, set graphics mode, draw, and then read single pixels or the
 * whole screen. A background of colour 9 often shows which pixels were touched, and
 * machine.screenVersion shows whether anything was drawn at all. Tiles, sprites and the window
 * keep what they loaded or last drew, so several tests delete a file or change a layer between two
 * draws. Fatal errors are caught as text by ending_of().
 */
#include <gtest/gtest.h>

#include "present/block_text.h"
#include "tests/support/test_support.h"

namespace {

// Level 2 is 7 * d and level 1 is half of that, rounded down: d = 3 gives 10.5 and so 10. The
// largest value, 63, is the top of a VGA colour component.
TEST(Palette, ShadeTableIsExact) {
    const int expected[3][9] = {{0, 0, 0, 0, 0, 0, 0, 0, 0},
                                {3, 7, 10, 14, 17, 21, 24, 28, 31},
                                {7, 14, 21, 28, 35, 42, 49, 56, 63}};
    for (int level = 0; level < 3; ++level)
        for (int d = 1; d <= 9; ++d) EXPECT_EQ(shade_value(level, d), expected[level][d - 1]) << level << "," << d;
}

// Entries 5 to 247 are 27 mixes of nine shades each: index = 5 + 9 * (9 * blue + 3 * green + red)
// + d - 1, each colour being a level from 0 to 2. For 148, levels red 0, green 2, blue 1 make 15,
// and 5 + 135 + 8 is shade 9, so (0, 63, 31). Entries from 248 on stay black.
TEST(Palette, TellingEntries) {
    fresh_run();
    set_graphics_mode();
    setup_palette();
    struct Entry {
        int index, r, g, b;
    };
    for (const Entry e : {Entry{1, 63, 63, 63}, Entry{2, 0, 0, 0}, Entry{3, 0, 42, 42}, Entry{4, 0, 0, 0},
                          Entry{5, 0, 0, 0}, Entry{13, 0, 0, 0}, Entry{145, 0, 42, 21}, Entry{148, 0, 63, 31},
                          Entry{166, 63, 63, 31}, Entry{199, 0, 21, 42}, Entry{200, 0, 24, 49},
                          Entry{211, 31, 31, 63}, Entry{212, 7, 3, 7}, Entry{247, 63, 63, 63}, Entry{0, 0, 0, 0},
                          Entry{248, 0, 0, 0}, Entry{255, 0, 0, 0}}) {
        EXPECT_EQ(machine.palette[e.index][0], e.r) << e.index;
        EXPECT_EQ(machine.palette[e.index][1], e.g) << e.index;
        EXPECT_EQ(machine.palette[e.index][2], e.b) << e.index;
    }
}

TEST(Palette, ColourThreePulsesEveryThirtyOneFrames) {
    fresh_run();
    set_graphics_mode();
    setup_palette();
    // Thirty calls only count; the 31st makes the first step, from the set-up value 42 to 3.
    for (int frame = 1; frame <= 30; ++frame) pulse_palette();
    EXPECT_EQ(machine.palette[3][1], 42);
    pulse_palette();
    EXPECT_EQ(machine.palette[3][0], 0);
    EXPECT_EQ(machine.palette[3][1], 3);
    EXPECT_EQ(machine.palette[3][2], 3);
    // Holds the level after step 1 at index 0, so levels[k] belongs to step k + 1. Climbing by 3,
    // step 21 reaches 63; after one repeat the fall from step 22 takes 21 steps to reach 0 at step
    // 43.
    std::vector<int> levels{3};
    for (int step = 2; step <= 44; ++step) {
        for (int f = 0; f < 31; ++f) pulse_palette();
        levels.push_back(machine.palette[3][1]);
    }
    EXPECT_EQ(levels[20], 63);  // steps 21 and 22
    EXPECT_EQ(levels[21], 63);
    EXPECT_EQ(levels[42], 0);   // step 43 is black
    EXPECT_EQ(levels[43], 3);   // and the cycle starts again
    EXPECT_EQ(pulse.pulseLevel, 3);
}

// The player at column 2 puts the camera at column 4 after update_camera(), so the window shows
// columns 0 to 8 and rows 0 to 8. Tiles lie only in the top left and bottom left corners, and the
// one prize is at column 7, row 5.
class Window : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override {
        start_level(dir, {{"", "", "", "", "", "..>....$", "########"}, {"1", "", "", "", "", "", "", "", "22"}});
        setup_palette();
        clear_screen();
        draw_border(5);
    }
    // Returns how far one draw_window() moved the screen's version counter; 0 means that nothing
    // was drawn.
    int draw_counting() {
        const auto before = machine.screenVersion;
        draw_window();
        return static_cast<int>(machine.screenVersion - before);
    }
};

// Between the lines at 65 and 255 lie 189 pixels, exactly nine cells of 21. The pixel at (66, 6)
// proves the ring is one pixel thick and its inside left alone.
TEST_F(Window, BorderRingsTheWindow) {
    for (int y = 5; y <= 195; ++y) {
        EXPECT_EQ(get_pixel(65, static_cast<int16>(y)), 200);
        EXPECT_EQ(get_pixel(255, static_cast<int16>(y)), 200);
    }
    for (int x = 65; x <= 255; ++x) {
        EXPECT_EQ(get_pixel(static_cast<int16>(x), 5), 200);
        EXPECT_EQ(get_pixel(static_cast<int16>(x), 195), 200);
    }
    EXPECT_EQ(get_pixel(66, 6), 0);
}

TEST_F(Window, FirstFramePaintsEveryCellAndAQuietFrameNone) {
    update_camera();
    EXPECT_GT(draw_counting(), 81);  // every cell paints its background, some a sprite
    for (int dc = 0; dc < 9; ++dc)
        for (int dr = 0; dr < 9; ++dr) EXPECT_NE(viewCache.lastTile[dc][dr], 0);
    // Nothing has changed since the last call, so the cache must suppress every cell, sprites
    // included.
    EXPECT_EQ(draw_counting(), 0);
    // Corner cells: (-4,-4) at (66,6)..(86,26), (4,4) at (234,174)..(254,194).
    EXPECT_EQ(get_pixel(66, 6), 101);  // tile 1 at column 0, row 0
    EXPECT_EQ(get_pixel(86, 26), 101);
    EXPECT_EQ(get_pixel(87, 6), 2);
    EXPECT_EQ(get_pixel(234, 174), 2);
    EXPECT_EQ(get_pixel(254, 194), 2);
    EXPECT_EQ(get_pixel(66, 174), 102);  // tile 2 at column 0, row 8
}

TEST_F(Window, ATakenPrizeBecomesAPlainBox) {
    update_camera();
    draw_window();
    // The prize at column 7 row 5: offset (+3, +1) from camera (4, 4).
    const int x = 21 * 3 + 150, y = 21 * 1 + 90;
    EXPECT_EQ(get_pixel(static_cast<int16>(x + 10), static_cast<int16>(y + 10)), 27);
    // Only the object changes here. The whole cell must be painted again, because the sprite's
    // pixels would otherwise remain on the background.
    game.objectLayer[7][5] = Empty;
    draw_counting();
    for (int i = 0; i < 21; ++i)
        for (int j = 0; j < 21; ++j) ASSERT_EQ(get_pixel(static_cast<int16>(x + i), static_cast<int16>(y + j)), 2);
}

TEST_F(Window, ACameraMoveRepaintsOnlyChangedPositionsAndKeepsStars) {
    update_camera();
    draw_window();
    // Lies in the cell at offset (-3, -3), which shows column 1, row 1 before the move and column
    // 2, row 1 after it. Both are empty, so the cell isn't repainted and the star survives.
    set_pixel(100, 40, 1);  // a star on an empty cell that stays empty
    game.cameraCol = 5;
    // Copied before drawing, as draw_window() updates the cache in place; the comparison below
    // counts the positions whose contents differ.
    const ViewCache before = viewCache;
    draw_window();
    EXPECT_EQ(get_pixel(100, 40), 1);
    int changed = 0;
    for (int dc = 0; dc < 9; ++dc)
        for (int dr = 0; dr < 9; ++dr)
            changed += before.lastTile[dc][dr] != viewCache.lastTile[dc][dr] ||
                       before.lastObject[dc][dr] != viewCache.lastObject[dc][dr];
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 20);
}

TEST_F(Window, OnlyTileCodeMinusOneIsTheEmptyCellBox) {
    struct Case {
        int16 tile;
        int colour;  // of the whole cell; 9: left as it was
    };
    // Column 5, row 2 sits at offset (+1, -2) from the camera at (4, 4).
    const int x = 21 * 1 + 150, y = 21 * -2 + 90;
    for (const Case c : {Case{-1, 2}, Case{-2, 9}, Case{-32768, 9}, Case{0, 9}, Case{3, 103}, Case{10, 9}}) {
        // Runs the fixture's set-up again so that each code starts from a fresh level and screen,
        // free of the previous case's drawing.
        SetUp();
        game.tileLayer[5][2] = c.tile;
        update_camera();
        // Must follow SetUp(), which clears the screen. With 9 everywhere, a cell that got no
        // background is told apart from one painted 2 or 103.
        fill_box(0, 0, 319, 199, 9);
        draw_window();
        for (int i = 0; i < 21; ++i)
            for (int j = 0; j < 21; ++j)
                ASSERT_EQ(get_pixel(static_cast<int16>(x + i), static_cast<int16>(y + j)), c.colour)
                    << "tile code " << c.tile
                    << (c.colour == 2 ? " is the empty-cell box" : c.colour == 9 ? " paints no background" : "");
    }
}

// Relies on update_camera() moving the column to 4 but leaving the row at 2. Offset rows -4, -3
// and -2 start at y 6, 27 and 48, so the three pixels read lie in map rows -2, -1 and 0.
TEST_F(Window, RowsOutsideTheMapStayAsCleared) {
    game.cameraRow = 2;  // a start on row 3: two rows above the map
    update_camera();
    draw_window();
    EXPECT_EQ(get_pixel(70, 10), 0);   // offset row -4: map row -2
    EXPECT_EQ(get_pixel(70, 31), 0);   // map row -1
    EXPECT_EQ(get_pixel(70, 52), 101); // map row 0 has tile 1 in column 0
}

TEST(Tiles, LoadedOnceDrawnOpaqueAndCheckedForSize) {
    fresh_run();
    ScratchDir dir;
    write_pictures(dir);
    set_graphics_mode();
    fill_box(0, 0, 319, 199, 9);
    draw_tile(66, 6, 3);
    EXPECT_EQ(get_pixel(66, 6), 103);
    EXPECT_EQ(get_pixel(86, 26), 103);
    EXPECT_EQ(get_pixel(87, 27), 9);
    // With the file gone, the next draw succeeds only if the first one kept the picture.
    std::remove("3.GRD");
    draw_tile(100, 100, 3);  // from memory
    EXPECT_EQ(get_pixel(100, 100), 103);
    draw_tile(0, 0, 10);  // no such tile: nothing read, nothing drawn
    draw_tile(0, 0, 0);
    draw_tile(0, 0, -1);
    EXPECT_EQ(get_pixel(0, 0), 9);

    // Colour 0 is copied like any other colour.
    std::string grd = {'\xFD', 0, 0, 0, 0, 8, 0, 16, 0, 2, 0, 0, 5, 5, 0};
    dir.write("4.GRD", grd);
    // Tile 4 hasn't been drawn yet, so the new file is what gets read. The pixel turning from 9 to
    // 0 shows that tiles, unlike sprites, have no transparent colour.
    draw_tile(10, 10, 4);
    EXPECT_EQ(get_pixel(10, 10), 0);
    EXPECT_EQ(get_pixel(11, 10), 5);

    // A picture claiming more pixels than its data block holds is refused.
    dir.write("5.GRD", std::string{'\xFD', 0, 0, 0, 0, 8, 0, static_cast<char>(168), 0, 21, 0} + "abcd");
    EXPECT_EQ(ending_of([] { draw_tile(10, 10, 5); }), "fatal: Bad file mode");
    // The refused picture must not count as loaded, or a later draw would use it without reading
    // the file.
    EXPECT_EQ(tiles.tileLoaded[5], 0);
    // A picture leaving the screen.
    EXPECT_EQ(ending_of([] { draw_tile(310, 10, 1); }), "fatal: Illegal function call");
    std::remove("8.GRD");
    // A code within the tile range whose file is missing ends the program, while codes outside it,
    // such as 10 above, are quietly ignored.
    EXPECT_EQ(ending_of([] { draw_tile(10, 10, 8); }), "fatal: File not found");
}

// Field n lands at x = n / 21, y = n % 21, so 21 goes to (1, 0) and 440 to (20, 20). Values of 0
// or less are skipped; others keep their low eight bits, so 300 shows as 44. The test for
// transparency comes before that cut: 256 is drawn, as colour 0.
TEST(Sprites, PixelsLandColumnByColumnAndZeroIsTransparent) {
    struct Case {
        int field;  // which of the 441 fields holds the value
        int value;
        int x, y;   // where a pixel appears; -1: none
        int colour;
    };
    const Case cases[] = {
        {0, 15, 0, 0, 15}, {20, 15, 0, 20, 15}, {21, 15, 1, 0, 15}, {440, 99, 20, 20, 99},
        {5, 256, 0, 5, 0}, {5, 300, 0, 5, 44}, {5, -3, -1, -1, 0}, {5, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        fresh_run();
        ScratchDir dir;
        std::string text;
        for (int n = 0; n < 441; ++n) text += std::to_string(n == c.field ? c.value : 0) + ",";
        dir.write("7.spr", text);
        set_graphics_mode();
        fill_box(0, 0, 319, 199, 9);
        draw_sprite(100, 50, 7);
        int changed = 0;
        // Looks at the whole screen, so a stray pixel outside the sprite's square fails the count
        // as well.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (machine.screen[y][x] != 9) {
                    ++changed;
                    EXPECT_EQ(x, 100 + c.x) << c.field;
                    EXPECT_EQ(y, 50 + c.y) << c.field;
                    EXPECT_EQ(machine.screen[y][x], c.colour) << c.field;
                }
        EXPECT_EQ(changed, c.x < 0 ? 0 : 1) << c.field;
    }
}

TEST(Sprites, ReadOnceFromTheirOwnFileAndShortFilesFail) {
    fresh_run();
    ScratchDir dir;
    set_graphics_mode();
    std::string text;
    // Line ends part the numbers here and commas in the other tests; the reader must take both.
    for (int n = 0; n < 441; ++n) text += "1\r\n";
    dir.write("10.spr", text);
    draw_sprite(0, 0, 10);
    std::remove("10.spr");
    draw_sprite(30, 30, 10);
    // The last pixel of the second copy: 30 + 20 in both directions.
    EXPECT_EQ(get_pixel(50, 50), 1);
    const std::string drawn = screen_pgm();
    draw_sprite(0, 0, 11);  // no grid: nothing
    draw_sprite(0, 0, -1);
    EXPECT_EQ(screen_pgm(), drawn) << "a code without a sprite file draws nothing";

    std::string short440;
    for (int n = 0; n < 440; ++n) short440 += "1,";
    // One number short of 21 * 21 = 441.
    dir.write("6.spr", short440);
    EXPECT_EQ(ending_of([] { draw_sprite(0, 0, 6); }), "fatal: Input past end of file");
    // The failed read broke off with text file 1 still open; it is closed by hand before the next
    // sprite file is read.
    close_text(1);
    // Beyond 32767, the largest 16-bit signed number.
    dir.write("5.spr", "40000");
    EXPECT_EQ(ending_of([] { draw_sprite(0, 0, 5); }), "fatal: Overflow");
    close_text(1);
    EXPECT_EQ(ending_of([] { draw_sprite(0, 0, 4); }), "fatal: File not found");
}

TEST(Starfield, StarsSpawnByGroupsAndDrawOnlyOnColourTwo) {
    fresh_run();
    set_graphics_mode();
    step_starfield();
    EXPECT_EQ(starfield.starCursor, 1);
    EXPECT_EQ(starfield.stars[1].active, 1);
    EXPECT_EQ(starfield.stars[1].vx, 1);
    EXPECT_EQ(machine.screenVersion, 1u);  // nothing drawn on a respawn
    // With the step above this makes 41, one for each star from 0 to 40, which brings the cursor
    // back to 0. Speeds go up by one every five stars: i / 5 + 1 gives 1 for star 4, 2 for star 5
    // and 9 for star 40.
    for (int i = 0; i < 40; ++i) step_starfield();
    EXPECT_EQ(starfield.starCursor, 0);
    for (int i : {0, 4}) EXPECT_EQ(starfield.stars[i].vx, 1) << i;
    EXPECT_EQ(starfield.stars[5].vx, 2);
    EXPECT_EQ(starfield.stars[35].vx, 8);
    EXPECT_EQ(starfield.stars[40].vx, 9);

    // A live star moves by its speed and shows only on colour 2.
    fill_box(0, 0, 319, 199, 2);
    fill_box(0, 0, 319, 9, 5);
    Star& s = starfield.stars[1];
    s = {100, 50, 3, 0, 1};
    // A step advances the cursor before it handles a star, so 0 makes star 1 the next one.
    starfield.starCursor = 0;
    step_starfield();
    EXPECT_EQ(get_pixel(103, 50), 1);
    starfield.starCursor = 0;
    step_starfield();
    EXPECT_EQ(get_pixel(103, 50), 2);  // erased
    EXPECT_EQ(get_pixel(106, 50), 1);
    s = {100, 5, 3, 0, 1};
    starfield.starCursor = 0;
    step_starfield();
    EXPECT_EQ(get_pixel(103, 5), 5);
    // Over colour 5 the star stays unseen but keeps moving; only its column can retire it.
    EXPECT_EQ(s.active, 1);
    // Beyond column 250 it retires after its move, undrawn.
    s = {251, 50, 3, 0, 1};
    starfield.starCursor = 0;
    step_starfield();
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(get_pixel(254, 50), 2);
    // The limit is tested on the position before the move: 250 isn't beyond it, so the star is
    // still drawn at 253.
    s = {250, 60, 3, 0, 1};
    starfield.starCursor = 0;
    step_starfield();
    EXPECT_EQ(get_pixel(253, 60), 1);
}

TEST(Starfield, SpawnRoundsHalvesToEven) {
    fresh_run();
    // 320 * 131072 / 2^24 = 2.5 exactly, which goes to 2.
    machine.randomState = state_before(131072);
    step_starfield();
    EXPECT_EQ(starfield.stars[1].x, 2);
    // 200 * 1048576 / 2^24 = 12.5 exactly for the second draw, which goes to 12.
    machine.randomState = state_before(state_before(1048576));
    step_starfield();
    EXPECT_EQ(starfield.stars[2].y, 12);
}

TEST(BlockText, LettersLandInTheirSquaresInRampColours) {
    fresh_run();
    set_graphics_mode();
    set_text_colour(4);
    setup_palette();
    // At scale 2 a character is 16 pixels square. Column 5 starts at (5 + 1) * 16 = 96 and row 6
    // at 6 * 16 = 96; nine characters end at 96 + 144 - 1 = 239.
    draw_block_text(5, 6, "well done", 2, 22);
    // Nine characters from x 96 to 239, y 96 to 111.
    int minX = 320, maxX = -1, minY = 200, maxY = -1;
    // Skips the top eight rows, where pixels in the plain text colour 4 may stand.
    for (int y = 8; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (machine.screen[y][x] != 0) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                // Each font row is two pixels high at this scale, so y 96 and 97 both give row 0.
                // The colour depends on that row alone, not on the letter.
                const int row = (y - 96) / 2;
                const int expected[8] = {199, 200, 200, 200, 201, 202, 202, 202};
                ASSERT_EQ(machine.screen[y][x], expected[row]) << x << "," << y;
            }
    EXPECT_GE(minX, 96);
    EXPECT_LE(maxX, 239);
    EXPECT_GE(minY, 96);
    EXPECT_LE(maxY, 111);
    // The space between the words took its place: nothing in 160..175.
    for (int y = 96; y < 112; ++y)
        for (int x = 160; x < 176; ++x) EXPECT_EQ(machine.screen[y][x], 0);
}

TEST(BlockText, LowerCaseComesOutAsCapitals) {
    fresh_run();
    set_graphics_mode();
    set_text_colour(4);
    draw_block_text(0, 2, "a", 1, 16);
    std::string lower = screen_pgm();
    fresh_run();
    set_graphics_mode();
    set_text_colour(4);
    draw_block_text(0, 2, "A", 1, 16);
    EXPECT_EQ(lower, screen_pgm());
    // Makes sure the letter was drawn at all, since two blank screens would also compare equal.
    EXPECT_EQ(machine.screen[16][8 + 3] != 0 || machine.screen[17][8 + 3] != 0, true);
    const std::string before = screen_pgm();
    draw_block_text(0, 3, "", 1, 16);
    EXPECT_EQ(screen_pgm(), before) << "no text draws nothing";
}

TEST(Title, MatchesItsGoldenScreen) {
    fresh_run();
    ScratchDir dir;
    std::string spr;
    // x is the outer loop because sprite files run column by column. The pattern mixes transparent
    // fields, 0 on the diagonal and -1 where x + y divides by 3, with palette entries from many
    // ramps: x = 1, y = 3 gives 5 + 9 + 3 = 17.
    for (int x = 0; x < 21; ++x)
        for (int y = 0; y < 21; ++y) spr += std::to_string(x == y ? 0 : (x + y) % 3 == 0 ? -1 : 5 + 9 * (x % 27) + y % 9) + "\r\n";
    dir.write("2.spr", spr);
    set_graphics_mode();
    set_text_colour(4);
    setup_palette();
    show_title();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_TRUE(machine.screen[y][x] == 0 || machine.screen[y][x] == 4);
    // The title leaves sprite 2 unmarked, so a later draw_sprite() still has to read the file
    // itself.
    EXPECT_EQ(sprites.spriteLoaded[2], 0);
    std::string why;
    EXPECT_TRUE(golden_matches("title.pgm", screen_pgm(), &why)) << why;
}

}  // namespace
