// What the game object's match commands draw, shown on the match's screen.
#pragma once

#include <memory>

#include "pool/cqMatch.h"

class cqGameControl;

// The match display of a root control: every HUD, scoreboard, banner or
// frame request presents a whole frame of the table as it stands (the HUD
// over it drawn anew) through the root's own frame drawing; a blocking move
// waits one frame-timer period between its frames (virtual time when
// headless). The root sets it on the game object while it runs the match.
std::unique_ptr<cqMatchDisplay> cqNewMatchScreen(cqGameControl& root);
