// Frames that only the HUD changes: while the computer thinks, each tick
// changes the progress figures of the HUD and nothing else on the screen.
// The last full frame's picture as it stood before its HUD is kept with the
// inputs it was drawn from; a full frame asked for with the same inputs puts
// that picture back and draws the HUD over it, which is the same picture
// the whole frame gives, for a copy and the HUD's text.
#pragma once

#include <cstdint>
#include <vector>

class cqPool;
class ssDisplayS16;

struct cqHudFrameCache {
    std::vector<uint16_t> under;     // the back buffer before the HUD
    std::vector<uint8_t> key;        // the inputs it was drawn from
    std::vector<uint8_t> pending;    // the inputs of the frame being drawn
    bool valid = false;
    uint32_t hudOnlyFrames = 0;      // frames drawn this way (for tests)
};

// Off: every full frame is drawn whole (tests compare the two).
extern bool g_cqHudOnlyFrames;

// At the start of a full frame: true when the frame was drawn as the kept
// picture and the HUD (the caller then ends the frame as a full one).
bool cqDrawHudOnlyFrame(cqPool& pool, ssDisplayS16& display);
// Right before a full frame's HUD: keeps the picture under it.
void cqKeepUnderHud(cqPool& pool, ssDisplayS16& display);
// Any other frame: the kept picture is no longer trusted.
void cqForgetUnderHud(cqPool& pool);
