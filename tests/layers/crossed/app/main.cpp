// The app may use every layer, and the SDL host's public header.
#include "core/run/game.h"
#include "platform/sdl/sdl_host.h"
