// Screen utilities of the 16-bit display: the scratch arena for temporary
// buffers, saving and restoring a rectangle of the render target (the scene
// keeps the background under each moving ball and the cue), and the choice
// of render target (back buffer, the 8-bit shadow buffer, or a caller's
// surface).
#include <cstring>

#include "base/Trace.h"
#include "gfx/ssDisplayS16.h"

void* ssDisplayS16::ScratchAlloc(uint32_t bytes)
{
    // Strict: a request for exactly what is left is refused as well.
    if (static_cast<uint64_t>(m_ScratchUsed) + bytes < m_ScratchSize) {
        void* p = m_Scratch + m_ScratchUsed;
        m_ScratchUsed += bytes;
        return p;
    }
    // Exhausted: the caller shares the start of the arena.
    TracePrintf(3, u"ScratchAlloc: %u bytes do not fit (%u of %u used)", bytes, m_ScratchUsed,
                m_ScratchSize);
    return m_Scratch;
}

void ssDisplayS16::ScratchReset() { m_ScratchUsed = 0; }

namespace {

// The part of `rect` inside a 16-bit target of w x h pixels, rows `pitch`
// bytes apart; false when nothing of it is inside.
bool CutToTarget(const ssRect& rect, int32_t w, int32_t h, int32_t pitch, ssRect& out)
{
    if (pitch / 2 < w)
        w = pitch / 2;
    out.left = rect.left > 0 ? rect.left : 0;
    out.top = rect.top > 0 ? rect.top : 0;
    out.right = rect.right < w ? rect.right : w;
    out.bottom = rect.bottom < h ? rect.bottom : h;
    return out.left < out.right && out.top < out.bottom;
}

}  // namespace

// Rows of the target are m_RenderWidth pixels apart. A rectangle reaching
// outside the target is cut to it, the same way in both directions, so a
// saved block always goes back where it came from.
void ssDisplayS16::SaveRect(void* buffer, const ssRect* rect)
{
    ssRect r;
    if (!buffer || !rect || !m_RenderPixels || m_RenderBpp != 16 ||
        !CutToTarget(*rect, m_RenderWidth, m_RenderHeight, m_RenderWidth * 2, r))
        return;
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * 2;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint16_t* src = static_cast<const uint16_t*>(m_RenderPixels);
    for (int y = r.top; y < r.bottom; ++y, out += rowBytes)
        std::memcpy(out, src + static_cast<size_t>(y) * m_RenderWidth + r.left, rowBytes);
}

void ssDisplayS16::RestoreRect(const void* buffer, const ssRect* rect)
{
    ssRect r;
    if (!buffer || !rect || !m_RenderPixels || m_RenderBpp != 16 ||
        !CutToTarget(*rect, m_RenderWidth, m_RenderHeight, m_RenderWidth * 2, r))
        return;
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * 2;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint16_t* dst = static_cast<uint16_t*>(m_RenderPixels);
    for (int y = r.top; y < r.bottom; ++y, in += rowBytes)
        std::memcpy(dst + static_cast<size_t>(y) * m_RenderWidth + r.left, in, rowBytes);
}

void ssDisplayS16::SetRenderTarget(uintptr_t target, uint32_t override_, uint32_t height,
                                   uint32_t pitch, uint32_t bits)
{
    const int32_t vw = m_Viewport.right - m_Viewport.left;
    const int32_t vh = m_Viewport.bottom - m_Viewport.top;
    if (target == 1) {
        m_RenderPixels = m_BackBuffer;
        m_RenderWidth = vw;
        m_RenderBpp = 16;
        m_RenderPitch = vw * 2;
        m_RenderHeight = vh;
    } else if (target == 2) {
        m_RenderPixels = m_Buffer8;
        m_RenderWidth = vw;
        m_RenderBpp = 8;
        m_RenderPitch = vw;
        m_RenderHeight = vh;
    } else {
        // The address of a caller's surface; its size stays as it was
        // unless given below.
        m_RenderPixels = reinterpret_cast<void*>(target);
    }
    if (override_ & 0xFFFF) {
        m_RenderHeight = static_cast<int32_t>(height & 0xFFFF);
        m_RenderPitch = static_cast<int32_t>(pitch & 0xFFFF);
        m_RenderBpp = static_cast<int32_t>(bits & 0xFFFF);
    }
}
