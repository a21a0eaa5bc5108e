// SDL outside the SDL host.
#include <SDL.h>
