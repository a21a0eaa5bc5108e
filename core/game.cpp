/*
 * Sets up a game, then steps it without end: run_game calls start_game once, then run_frame
 * between the host's two frame hooks. The title comes after the palette setup, and each frame
 * draws its window last.
 */
#include "core/game_state.h"
#include "platform/host.h"
#include "present/block_text.h"
#include "present/palette.h"
#include "present/starfield.h"
#include "present/view_window.h"
#include "sound/title_tune.h"

void run_frame() {
    update_player();
    update_camera();
    step_starfield();
    pulse_palette();
    update_lifts();
    update_walkers();
    draw_window();
}

void start_game() {
    load_level();
    host.level_loaded();
    set_graphics_mode();
    set_text_colour(4);
    setup_palette();
    show_title();
    host.title_shown();
    play_title_tune(1);
    clear_screen();
    draw_border(5);
}

void run_game() {
    start_game();
    for (;;) {
        host.frame_begin();
        run_frame();
        host.frame_end();
    }
}
