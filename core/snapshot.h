// Every piece of mutable state of a run, copied by value: tests reset a run
// with reset_run(), and a search can save a position and come back to it.
#pragma once

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "core/game_state.h"
#include "platform/machine.h"
#include "present/palette.h"
#include "present/starfield.h"
#include "present/view_window.h"

struct Snapshot {
    Machine machine;
    GameState game;
    PlayerState player;
    LiftState liftState;
    WalkerState walkerState;
    PulseState pulse;
    Starfield starfield;
    ViewCache viewCache;
    const char* closingText = nullptr;
};

// Open files are not part of a snapshot: take one only between frames.
inline void save_snapshot(Snapshot& s) {
    s.machine = ::machine;
    s.game = ::game;
    s.player = ::player;
    s.liftState = ::liftState;
    s.walkerState = ::walkerState;
    s.pulse = ::pulse;
    s.starfield = ::starfield;
    s.viewCache = ::viewCache;
    s.closingText = ::closingText;
}

inline void restore_snapshot(const Snapshot& s) {
    ::machine = s.machine;
    ::game = s.game;
    ::player = s.player;
    ::liftState = s.liftState;
    ::walkerState = s.walkerState;
    ::pulse = s.pulse;
    ::starfield = s.starfield;
    ::viewCache = s.viewCache;
    ::closingText = s.closingText;
}

// Back to program start; pictures stay loaded unless `forgetPictures`.
inline void reset_run(bool forgetPictures = true) {
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    ::machine = Machine{};
    ::game = {};
    ::player = {};
    ::liftState = {};
    ::walkerState = {};
    ::pulse = {};
    ::starfield = {};
    ::viewCache = {};
    ::closingText = nullptr;
    if (forgetPictures) {
        ::tiles = {};
        ::sprites = {};
    }
}
