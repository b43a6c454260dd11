// Pool things drawn for the pictures: lit balls, their shadows, a table seen
// from above and a cue stick. Shared by the title cards and the menu art.
#pragma once

#include "tools/cqx-assets/ImageWriters.h"

namespace assets {

// A lit ball seen from above-front: `base` body, an optional white stripe
// band (stripes) or white spot (solids carry their number there), a soft
// key light from the upper left, a rim and a specular highlight. Edges are
// 4 x 4 supersampled.
struct BallLook {
    Rgba base;
    bool stripe = false;
    bool spot = false;
    float spotSize = 0.45f;
};

void DrawBall(Canvas& cv, float cx, float cy, float r, const BallLook& look);
// A soft shadow under a ball on the cloth.
void BallShadow(Canvas& cv, float cx, float cy, float r);
// A table from above: wooden rails, cushions, cloth, pockets and diamonds.
void DrawTable(Canvas& cv, float x0, float y0, float x1, float y1);
// A cue stick from its tip along (dirX, dirY), with its shadow.
void DrawCue(Canvas& cv, float tipX, float tipY, float dirX, float dirY, float length);

}  // namespace assets
