// Every piece of mutable state of a run, listed once. The list makes the
// snapshot that a search, a quickload or a rewind saves and restores, and
// the reset that tests start from: adding a piece of state is one line here.
#pragma once

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "run/session.h"
#include "run/timeline.h"
#include "state/game_state.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "present/palette.h"
#include "present/starfield.h"
#include "present/view_window.h"

// X(type, global)
#define ZD_RUN_STATE(X)          \
    X(Machine, machine)          \
    X(VirtualHost, virtualHost)  \
    X(GameState, game)           \
    X(PlayerState, player)       \
    X(LiftState, liftState)      \
    X(WalkerState, walkerState)  \
    X(PulseState, pulse)         \
    X(Starfield, starfield)      \
    X(ViewCache, viewCache)      \
    X(SessionState, sessionState) \
    X(TimelineState, timeline)    \
    X(const char*, closingText)

// Pictures are loaded once and never change after, so a snapshot leaves
// them out; a reset may forget them.
#define ZD_PICTURE_STATE(X) \
    X(TileStore, tiles)     \
    X(SpriteStore, sprites)

struct Snapshot {
#define ZD_MEMBER(type, name) type name{};
    ZD_RUN_STATE(ZD_MEMBER)
#undef ZD_MEMBER
};

// Open files are not part of a snapshot: take one only between frames.
inline void save_snapshot(Snapshot& s) {
#define ZD_SAVE(type, name) s.name = ::name;
    ZD_RUN_STATE(ZD_SAVE)
#undef ZD_SAVE
}

inline void restore_snapshot(const Snapshot& s) {
#define ZD_RESTORE(type, name) ::name = s.name;
    ZD_RUN_STATE(ZD_RESTORE)
#undef ZD_RESTORE
}

// Back to program start, with no one watching; pictures stay loaded unless
// `forgetPictures`.
inline void reset_run(bool forgetPictures = true) {
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
#define ZD_RESET(type, name) ::name = decltype(::name){};
    ZD_RUN_STATE(ZD_RESET)
    if (forgetPictures) {
        ZD_PICTURE_STATE(ZD_RESET)
    }
#undef ZD_RESET
    observers = {};
}
