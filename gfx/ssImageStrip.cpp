// ssImageStrip: frames of one image, stored in the orientation of the
// turned image and copied to the render target with colour key 0.
#include "gfx/ssImageStrip.h"

#include <cstring>

#include "gfx/ssDisplay.h"
#include "gfx/ssTexture.h"

ssImageStrip::~ssImageStrip()
{
    delete[] m_Frames;
    m_Frames = nullptr;
    m_FrameCount = m_FrameCapacity = 0;
    if (m_Display && m_Image)
        m_Display->ReleaseTexture(m_Image);
    m_Image = nullptr;
}

bool ssImageStrip::Load(ssDisplay* display, const char16_t* name, const char16_t* folder,
                        const char16_t* archive, int rescale)
{
    if (!display)
        return false;
    if (m_Display && m_Image)
        m_Display->ReleaseTexture(m_Image);
    m_Display = display;
    m_Image = display->LoadTexture(name, folder, archive, 0, 1, rescale);
    size_t n = 0;
    if (name)
        for (; name[n] && n < 255; ++n)
            m_Name[n] = name[n];
    m_Name[n] = 0;
    return m_Image != nullptr;
}

void ssImageStrip::AddFrame(const ssRect* rect)
{
    if (!rect)
        return;
    if (m_FrameCount == m_FrameCapacity) {
        const int capacity = m_FrameCapacity ? m_FrameCapacity * 2 : 16;
        ssRect* grown = new ssRect[static_cast<size_t>(capacity)];
        for (int i = 0; i < m_FrameCount; ++i)
            grown[i] = m_Frames[i];
        delete[] m_Frames;
        m_Frames = grown;
        m_FrameCapacity = capacity;
    }
    const ssRect& r = *rect;
    const int32_t TW = m_Image ? m_Image->m_Width : 0;
    const int32_t TH = m_Image ? m_Image->m_Height : 0;
    ssRect s;
    switch (m_Display ? (m_Display->m_Rotate & 3) : 0) {
    case 0: s = r; break;
    case 1: s = {r.top, TH - r.right, r.bottom, TH - r.left}; break;
    case 2: s = {TW - r.right, TH - r.bottom, TW - r.left, TH - r.top}; break;
    default: s = {TW - r.bottom, r.left, TW - r.top, r.right}; break;
    }
    m_Frames[m_FrameCount++] = s;
}

const ssRect* ssImageStrip::Frame(int index) const
{
    return (index >= 0 && index < m_FrameCount) ? &m_Frames[index] : nullptr;
}

void ssImageStrip::DrawFrame(int index, int x, int y)
{
    if (!m_Display)
        return;
    switch (m_Display->m_Rotate & 3) {
    case 0: {
        CopyFrame(index, x, y);
        break;
    }
    case 1: DrawFrameRotate1(index, x, y); break;
    case 2: DrawFrameRotate2(index, x, y); break;
    default: DrawFrameRotate3(index, x, y); break;
    }
}

// On a quarter turn the stored frame is h wide and w high, w and h being
// its logical size.
void ssImageStrip::DrawFrameRotate1(int index, int x, int y)
{
    const ssRect* f = Frame(index);
    if (!f || !m_Display)
        return;
    const int w = f->bottom - f->top;
    CopyFrame(index, y, m_Display->m_Height - x - w);
}

void ssImageStrip::DrawFrameRotate2(int index, int x, int y)
{
    const ssRect* f = Frame(index);
    if (!f || !m_Display)
        return;
    const int w = f->right - f->left, h = f->bottom - f->top;
    CopyFrame(index, m_Display->m_Width - x - w, m_Display->m_Height - y - h);
}

void ssImageStrip::DrawFrameRotate3(int index, int x, int y)
{
    const ssRect* f = Frame(index);
    if (!f || !m_Display)
        return;
    const int h = f->right - f->left;
    CopyFrame(index, m_Display->m_Width - y - h, x);
}

void ssImageStrip::CopyFrame(int index, int px, int py)
{
    const ssRect* f = Frame(index);
    ssDisplay* d = m_Display;
    // Surface-pixel images onto a 16-bit target only.
    if (!f || !d || !m_Image || !m_Image->m_Pixels || m_Image->BytesPerPixel() != 2 ||
        !d->m_RenderPixels || d->m_RenderBpp != 16)
        return;
    const int TW = m_Image->m_Width, TH = m_Image->m_Height;
    int sx = f->left, sy = f->top, w = f->right - f->left, h = f->bottom - f->top;
    // Cut to the image and to the target, so a frame that does not fit
    // can never read or write outside either.
    if (sx < 0) { px -= sx; w += sx; sx = 0; }
    if (sy < 0) { py -= sy; h += sy; sy = 0; }
    if (sx + w > TW) w = TW - sx;
    if (sy + h > TH) h = TH - sy;
    int targetW = d->m_RenderWidth;
    if (targetW > d->m_RenderPitch / 2)
        targetW = d->m_RenderPitch / 2;
    if (px < 0) { sx -= px; w += px; px = 0; }
    if (py < 0) { sy -= py; h += py; py = 0; }
    if (px + w > targetW) w = targetW - px;
    if (py + h > d->m_RenderHeight) h = d->m_RenderHeight - py;
    if (w <= 0 || h <= 0)
        return;
    const uint16_t* src = reinterpret_cast<const uint16_t*>(m_Image->m_Pixels);
    uint8_t* base = static_cast<uint8_t*>(d->m_RenderPixels);
    for (int r = 0; r < h; ++r) {
        const uint16_t* s = src + static_cast<size_t>(sy + r) * TW + sx;
        uint16_t* t = reinterpret_cast<uint16_t*>(base + static_cast<ptrdiff_t>(py + r) *
                                                             d->m_RenderPitch) + px;
        for (int c = 0; c < w; ++c)
            if (s[c] != 0)
                t[c] = s[c];
    }
}
