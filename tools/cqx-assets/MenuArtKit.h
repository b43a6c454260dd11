// Small drawing helpers of the menu pictures and portraits.
#pragma once

#include "tools/cqx-assets/ImageWriters.h"

namespace assets {

// The canvas reduced by a whole factor, each pixel the mean of its block
// (colours weighted by their alpha).
Canvas Reduce(const Canvas& big, int factor);
// One-pixel outlines.
void StrokeRect(Canvas& c, int x0, int y0, int x1, int y1, const Rgba& colour);
void StrokeRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float radius, const Rgba& colour);
// An anti-aliased ellipse, optionally turned by `angle` radians.
void FillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Rgba& colour, float angle = 0);

}  // namespace assets
