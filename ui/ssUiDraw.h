// The toolkit's drawing calls. Every fill, blit, triangle and text of the
// toolkit goes through here, so each is cut to the logical screen, to the
// toolkit's clip stack and, for blits, to the image, before it reaches the
// display: a window larger than its image, a glow centred on a small icon or
// a keyboard wider than the screen never writes or reads outside.
#pragma once

#include <cstdint>

#include "gfx/ssGfxTypes.h"

class ssDisplay;
class ssFont;
class ssTexture;

namespace ssUi {

// The clip stack, in logical pixels. A pushed rectangle is cut to the one
// below it; the display's own clip stack follows, so text drawn without a
// clip of its own is cut as well.
void PushClip(ssDisplay* d, const ssRect& r);
void PopClip(ssDisplay* d);
// The current clip: the top of the stack, or the logical screen.
ssRect CurrentClip(const ssDisplay* d);
// Depth of the stack (tests).
int ClipDepth();

// FillRect (modes 1 solid, 3 stipple, 5 blended) inside the current clip.
void Fill(ssDisplay* d, const ssRect& r, int mode, uint32_t colour);
// A same-size blit of the src part of the image (logical image pixels) to
// dst; both are cut so that only pixels inside the clip and the image move.
void Blit(ssDisplay* d, ssTexture* t, const ssRect& dst, const ssRect& src, int keyed);
// A solid triangle, cut to the current clip.
void Triangle(ssDisplay* d, const ssPoint pts[3], uint32_t colour);
// DrawText with its clip cut to the current clip (wrapped text: laid out in
// the given clip, drawn inside the current one).
void Text(ssDisplay* d, ssFont* font, int x, int y, const char16_t* text, int length,
          uint32_t colour, uint32_t back, uint32_t shadowColour, bool opaque, bool shadow,
          const ssRect& clip, bool wrapped, bool centred);

}  // namespace ssUi
