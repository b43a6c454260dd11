// The round glossy badges of the user interface (the accept and back icons,
// the career map's room markers and lock): 24 x 24, a dark rim, a body in a
// vertical gradient lit from the upper left, a gloss, and an optional white
// sign of strokes with a drop shadow. Only pixels mostly inside the disc are
// opaque: the icons are drawn as surface pixels, without blending.
#pragma once

#include <vector>

#include "tools/cqx-assets/ImageWriters.h"

namespace assets {

struct BadgeSegment {
    float ax, ay, bx, by;
};

struct BadgeLook {
    Rgba top, bottom;                   // body gradient
    std::vector<BadgeSegment> symbol;   // strokes of the white sign (may be none)
    float stroke = 0;                   // half width of the strokes
};

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);

// `outer` is the radius of the rim's outside.
Canvas DrawBadge(const BadgeLook& look, float outer = 11.4f);

}  // namespace assets
