/*
 * Gives the globals declared in the header their one definition.
 */
#include "state/game_state.h"

GameState game;
PlayerState player;
LiftState liftState;
WalkerState walkerState;
const char* closingText = nullptr;
