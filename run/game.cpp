/*
 * Starts the game, steps its frames and turns the way a run ends into an exit status. run_frames
 * has no exit of its own, so a run leaves it by an exception, which run_program catches.
 */
#include "run/game.h"

#include "rules/rules.h"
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
    mark_level_loaded();
    set_graphics_mode();
    set_text_colour(kTextColour);
    setup_palette();
    show_title();
    mark_title_shown();
    play_title_tune(kTitleTune);
    clear_screen();
    draw_border(5);
}

void run_game() {
    start_game();
    run_frames();
}

void step_frame() {
    mark_frame_begin();
    run_frame();
    mark_frame_end();
}

void run_frames() {
    for (;;) step_frame();
}

int run_program(void (*report)(const FatalError&), void (*body)()) {
    int status = 0;
    for (bool goesOn = true; goesOn;) {
        goesOn = false;
        try {
            body();
        } catch (const RunGoesOn&) {
            // Going on with the frames alone keeps start_game from loading the level again over
            // the state the run is to continue from.
            body = run_frames;
            goesOn = true;
        } catch (const ProgramExit& exit) {
            status = exit.status;
        } catch (const FatalError& error) {
            report(error);
            status = 1;
        }
    }
    // Reached after each of the caught endings, so text files 1 and 2 are closed for the next run.
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    return status;
}
