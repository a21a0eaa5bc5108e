// The app may use every layer, and the SDL host's public header.
#include "run/game.h"
#include "hosts/sdl/sdl_host.h"
