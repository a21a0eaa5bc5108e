// The browser host's picture: the machine's screen through the palette,
// the overlay over it, and only the blocks that changed sent to the page.
#pragma once

#include "hosts/common/picture_blocks.h"

// Forgets what the page shows: the next present sends the whole picture.
void reset_web_picture();
// The text over the picture; bump its version after a change.
Overlay& web_overlay();
// Sends what changed since the last present (all of it when `whole`, the
// colours built anew). Text mode shows nothing: the page stays black until
// the game sets its graphics mode. True when something was sent.
bool present_web_picture(bool whole);
