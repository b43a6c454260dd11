/*
 * Keeps the back buffer as it stood before the HUD, together with a byte key of the inputs a full
 * frame was drawn from, so that a later full frame with an equal key copies that picture back and
 * draws only the HUD. cqDrawHudOnlyFrame builds the key into pending at the frame's start.
 * cqKeepUnderHud copies the buffer and promotes pending to key. cqForgetUnderHud marks the copy
 * invalid. The cache is made on first use.
 */
#include "view/HudFrame.h"

#include <cstring>

#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"

bool g_cqHudOnlyFrames = true;

namespace {

// Appends the raw bytes of value, so pointers such as the back buffer or the room compare by
// address.
template <class T>
void Append(std::vector<uint8_t>& key, const T& value)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&value);
    key.insert(key.end(), b, b + sizeof value);
}

// What a full frame's picture under the HUD is drawn from. Frames with the
// stick, tracking lines or moving balls are never taken this way.
bool FrameKey(cqPool& p, ssDisplayS16& d, std::vector<uint8_t>& key)
{
    const cqSceneState& S = p.m_Scene;
    if (S.stickVisible || S.ballsMoving || !S.hudShown || S.shaftGrabbed || p.m_Match.m_ResultKind != 0 ||
        (S.tracking != nullptr && S.tracking->Shown()))
        return false;
    key.clear();
    Append(key, d.m_Transforms[ssTransformView]);
    Append(key, d.m_Transforms[ssTransformProjection]);
    Append(key, d.m_Viewport);
    Append(key, d.m_Width);
    Append(key, d.m_Height);
    Append(key, d.m_BackBuffer);
    Append(key, p.m_Room);
    Append(key, p.m_TableModel);
    Append(key, S.roomGraphics);
    Append(key, S.frontGroup);
    Append(key, S.active);
    Append(key, p.m_Layout);
    return true;
}

}  // namespace

bool cqDrawHudOnlyFrame(cqPool& p, ssDisplayS16& d)
{
    if (!p.m_HudFrame)
        p.m_HudFrame = std::make_shared<cqHudFrameCache>();
    cqHudFrameCache& c = *p.m_HudFrame;
    // Clearing pending makes a following cqKeepUnderHud drop the copy rather than store it under
    // no key.
    if (!FrameKey(p, d, c.pending)) {
        c.pending.clear();
        c.valid = false;
        return false;
    }
    const size_t pixels = static_cast<size_t>(d.m_Width) * static_cast<size_t>(d.m_Height);
    if (!g_cqHudOnlyFrames || !c.valid || c.pending != c.key || c.under.size() != pixels ||
        d.m_BackBuffer == nullptr)
        return false;
    // Two bytes per pixel, matching under's uint16_t elements.
    std::memcpy(d.m_BackBuffer, c.under.data(), pixels * 2);
    p.DrawHud();
    ++c.hudOnlyFrames;
    return true;
}

void cqKeepUnderHud(cqPool& p, ssDisplayS16& d)
{
    if (!p.m_HudFrame || p.m_HudFrame->pending.empty() || d.m_BackBuffer == nullptr) {
        cqForgetUnderHud(p);
        return;
    }
    cqHudFrameCache& c = *p.m_HudFrame;
    const size_t pixels = static_cast<size_t>(d.m_Width) * static_cast<size_t>(d.m_Height);
    c.under.resize(pixels);
    std::memcpy(c.under.data(), d.m_BackBuffer, pixels * 2);
    c.key = c.pending;
    c.valid = true;
}

void cqForgetUnderHud(cqPool& p)
{
    if (p.m_HudFrame)
        p.m_HudFrame->valid = false;
}
