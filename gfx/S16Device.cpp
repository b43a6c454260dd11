// The 16-bit display device: choosing how frames reach the screen (GDI,
// the raw frame buffer or the Game API), opening and closing it, the
// begin / flip / end cycle with the Game API's changed-word copy, and the
// 2-D fills.
#include <algorithm>
#include <cstring>

#include "base/Trace.h"
#include "gfx/ssDisplayS16.h"
#include "platform/Platform.h"

namespace s16 {

namespace {

// The rectangle cut to the surface; false when nothing is left.
bool ClipToSurface(const Surface& s, const ssRect& r, int& x0, int& y0, int& x1, int& y1)
{
    if (s.pixels == nullptr)
        return false;
    // Right and bottom are exclusive. Example: left -5, top 10, right 20, bottom 300 on a 240 x
    // 320 surface gives x 0 to 20 and y 10 to 300. An inverted rectangle comes out empty.
    x0 = std::max(r.left, 0);
    y0 = std::max(r.top, 0);
    x1 = std::min(r.right, s.width);
    y1 = std::min(r.bottom, s.height);
    return x0 < x1 && y0 < y1;
}

}  // namespace

void FillSolid(const Surface& s, const ssRect& r, uint32_t colour)
{
    int x0, y0, x1, y1;
    if (s.bits != 16 || !ClipToSurface(s, r, x0, y0, x1, y1))
        return;
    for (int y = y0; y < y1; ++y)
        FillRow16(s.Row16(y) + x0, x1 - x0, static_cast<uint16_t>(colour));
}

void FillStipple(const Surface& s, const ssRect& r, uint32_t pattern)
{
    int x0, y0, x1, y1;
    if (s.bits != 16 || !ClipToSurface(s, r, x0, y0, x1, y1))
        return;
    const uint16_t lo = static_cast<uint16_t>(pattern);
    const uint16_t hi = static_cast<uint16_t>(pattern >> 16);
    for (int y = y0; y < y1; ++y) {
        // Even rows of the rectangle take the word as it is, odd rows with
        // its halves exchanged; even pixels take the low half.
        const bool odd = ((int64_t{y} - r.top) & 1) != 0;
        const uint16_t even = odd ? hi : lo;
        const uint16_t other = odd ? lo : hi;
        uint16_t* row = s.Row16(y);
        for (int x = x0; x < x1; ++x)
            row[x] = (x & 1) ? other : even;
    }
}

void FillBlend(const Surface& s, const ssRect& r, uint32_t colour)
{
    int x0, y0, x1, y1;
    if (s.bits != 16 || !ClipToSurface(s, r, x0, y0, x1, y1))
        return;
    for (int y = y0; y < y1; ++y)
        BlendRow(s.is444, s.Row16(y) + x0, x1 - x0, colour, 18);
}

void FillRect8(const Surface& s, const ssRect& r, uint8_t value)
{
    int x0, y0, x1, y1;
    if (s.bits != 8 || !ClipToSurface(s, r, x0, y0, x1, y1))
        return;
    for (int y = y0; y < y1; ++y)
        std::memset(s.Row8(y) + x0, value, static_cast<size_t>(x1 - x0));
}

}  // namespace s16

// ---- Construction ------------------------------------------------------------------

ssDisplayS16::ssDisplayS16() = default;

ssDisplayS16::~ssDisplayS16()
{
    // The qualified call always runs this class's close, releasing every buffer and any open Game
    // API display.
    ssDisplayS16::DeviceClose();
}

// ---- Mode probe, open and close -------------------------------------------------------

int ssDisplayS16::ProbeMode(void*)
{
    // Exactly one flag ends up set. The raw frame buffer wins when its query returns a positive
    // value, and that value is returned. If the Game API display does not open, GDI is chosen.
    // Otherwise the API is kept only for a non-square frame with both sides at most 320: 240 x 320
    // chooses it, while 320 x 320 or 480 x 640 fall back to GDI.
    UseGDI = UseGAPI = UseRAW = false;
    plat::Backend& p = plat::Get();
    plat::RawFrameBufferInfo info;
    int result = p.GetRawFrameBuffer(info);
    if (result > 0) {
        UseRAW = true;
        return result;
    }
    if (p.GXOpenDisplay() == 0) {
        UseGDI = true;
        return 0;
    }
    const plat::GXDisplayProperties props = p.GXGetDisplayProperties();
    result = p.GXCloseDisplay();
    if (props.cxWidth != props.cyHeight && props.cxWidth <= 320 && props.cyHeight <= 320)
        UseGAPI = true;
    else
        UseGDI = true;
    return result;
}

int ssDisplayS16::DeviceOpen(void*)
{
    // Reopening closes first, so buffers are not leaked and the display is not opened twice.
    if (m_BackBuffer != nullptr || m_GxOpen)
        ssDisplayS16::DeviceClose();

    if (UseGAPI) {
        plat::Backend& p = plat::Get();
        if (p.GXOpenDisplay() == 0) {
            TracePrintf(2, u"ssDisplayS16::DeviceOpen - the Game API display could not be opened");
            return -1;
        }
        m_GxOpen = true;
        const plat::GXDisplayProperties props = p.GXGetDisplayProperties();
        const int cx = static_cast<int>(props.cxWidth);
        const int cy = static_cast<int>(props.cyHeight);
        // Only 12- or 16-bit frames with sides from 1 to 4096 are accepted. On failure the display
        // is closed again, so m_GxOpen stays false.
        if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 ||
            (props.cBPP != 12 && props.cBPP != 16)) {
            TracePrintf(2, u"ssDisplayS16::DeviceOpen - unusable Game API frame %d x %d, %d bits",
                        cx, cy, props.cBPP);
            p.GXCloseDisplay();
            m_GxOpen = false;
            return -1;
        }
        if (props.cbyPitch < 1) {
            // The frame runs with a negative row step: its rows are the
            // screen's columns.
            m_Height = cx;
            m_Width = cy;
            m_RotatedFrame = 1;
        } else {
            m_Width = cx;
            m_Height = cy;
            m_RotatedFrame = 0;
        }
        m_ViewMap.halfWidth = m_Width / 2;
        m_ViewMap.halfHeight = m_Height / 2;
        // This flips bit 0 of m_Rotate, so 0 becomes 1 and 2 becomes 3. A frame with swapped axes
        // thus adds a quarter turn to the rotation switch in Blit.
        m_Rotate ^= m_RotatedFrame;
        m_Bpp = props.cBPP;
        // Two bytes a pixel at 12 bits as at 16.
        m_FrameRowBytes = (props.cBPP + 4) / 8 * cx;
        TracePrintf(2, u"Gapi: w %d h %d stride %d", cx, cy, props.cbyPitch);
    } else if (UseRAW) {
        plat::RawFrameBufferInfo info;
        if (plat::Get().GetRawFrameBuffer(info) <= 0 || info.pFramePointer == nullptr ||
            info.cxPixels <= 0 || info.cyPixels <= 0 || info.cxPixels > 4096 ||
            info.cyPixels > 4096) {
            // A raw frame that fails any check drops to GDI for the rest of this open.
            UseRAW = false;
            UseGDI = true;
        } else {
            m_RawFrame = static_cast<uint16_t*>(info.pFramePointer);
            if (info.cyStride < 1) {
                m_RotatedFrame = 1;
                m_Width = info.cyPixels;
                m_Height = info.cxPixels;
            } else {
                m_RotatedFrame = 0;
                m_Width = info.cxPixels;
                m_Height = info.cyPixels;
            }
            m_ViewMap.halfWidth = m_Width / 2;
            m_ViewMap.halfHeight = m_Height / 2;
            m_Bpp = 16;
            // The row length comes from the frame's own width, cxPixels, which differs from
            // m_Width when the frame is rotated.
            m_FrameRowBytes = info.cxPixels * 2;
            m_Rotate ^= m_RotatedFrame;
            TracePrintf(2, u"Raw: w %d h %d stride %d FBOrient %d", info.cxPixels, info.cyPixels,
                        info.cyStride, m_RotatedFrame);
        }
    }

    // On the GDI path nothing above sets m_Width and m_Height, so the values they already hold
    // must be in range.
    if (m_Width <= 0 || m_Height <= 0 || m_Width > 4096 || m_Height > 4096) {
        TracePrintf(2, u"ssDisplayS16::DeviceOpen - no usable frame (%d x %d)", m_Width, m_Height);
        ssDisplayS16::DeviceClose();
        return -1;
    }

    // The back buffer is sized now that the device has said how big its
    // frame really is.
    const size_t pixels = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    // The GDI back buffer is the DIB section and is released by DeleteDIBSection. Other paths
    // allocate a zeroed buffer with new[] and release it with delete[].
    if (UseGDI) {
        m_Dib = plat::Get().CreateDIBSection(m_Width, m_Height);
        if (m_Dib == nullptr) {
            TracePrintf(2, u"ssDisplayS16::DeviceOpen - no DIB section");
            ssDisplayS16::DeviceClose();
            return -1;
        }
        m_BackBuffer = m_Dib;
    } else {
        m_BackBuffer = new uint16_t[pixels]();
    }

    // These are the half sizes in 16.16 fixed point.
    m_ViewMap.halfWidthFx = m_ViewMap.halfWidth * 0x10000;
    m_ViewMap.halfHeightFx = m_ViewMap.halfHeight * 0x10000;
    m_Viewport = {0, 0, m_Width, m_Height};
    m_ScreenCopy = new uint16_t[pixels];
    // The screen copy holds a non-zero byte pattern, so a zeroed back buffer differs from it in
    // every word and the first changed-word flip writes them all.
    std::memset(m_ScreenCopy, 0xA5, pixels * 2);
    m_ScratchSize = static_cast<uint32_t>(pixels * 2);
    m_ScratchUsed = 0;
    m_Scratch = new uint8_t[m_ScratchSize];
    m_Buffer8 = new uint8_t[pixels]();
    // There is one perspective entry per screen row. First set past last marks the row range as
    // empty.
    m_PerspRows = new s16::PerspRow[static_cast<size_t>(m_Height)]();
    m_PerspFirst = m_Height;
    m_PerspLast = -1;

    // In landscape the longer side becomes the virtual width, for example 320 x 240 from a 240 x
    // 320 frame.
    if (m_Landscape) {
        m_VWidth = std::max(m_Width, m_Height);
        m_VHeight = std::min(m_Width, m_Height);
    }

    m_ClipIndex = 0;
    // The base of the clip stack is the whole frame, and the clip edges below are in 16.16.
    m_ClipStack[0] = {0, 0, m_Width, m_Height};
    m_RenderPixels = m_BackBuffer;
    m_RenderWidth = m_Width;
    m_RenderHeight = m_Height;
    m_RenderBpp = 16;
    m_RenderPitch = m_Width * 2;
    m_ClipLeft = 0;
    m_ClipTop = 0;
    m_ClipRight = m_Width * 0x10000;
    m_ClipBottom = m_Height * 0x10000;

    TracePrintf(2, u"ssDisplayS16::DeviceOpen - m_Width = %d, m_Height = %d", m_Width, m_Height);
    TracePrintf(2, u"ssDisplayS16::DeviceOpen - m_VWidth = %d, m_VHeight = %d", m_VWidth,
                m_VHeight);
    TracePrintf(2, u"ssDisplayS16::DeviceOpen - m_Rotate = %d", m_Rotate);
    TracePrintf(2, u"ssDisplayS16::DeviceOpen - m_RenderWidth = %d, m_RenderPitch = %d",
                m_RenderWidth, m_RenderPitch);
    return 0;
}

void ssDisplayS16::FreeBuffers()
{
    // This is decided before the pointers are reset. The render target is cleared only when it
    // pointed at a buffer freed here, so a caller's surface pointer is kept.
    const bool ownTarget = m_RenderPixels != nullptr &&
                           (m_RenderPixels == m_BackBuffer || m_RenderPixels == m_Buffer8);
    if (m_Dib != nullptr) {
        // The platform is called only when a backend exists; the pointer is dropped either way.
        if (plat::HasBackend())
            plat::Get().DeleteDIBSection(m_Dib);
        m_Dib = nullptr;
    } else {
        delete[] m_BackBuffer;
    }
    m_BackBuffer = nullptr;
    delete[] m_Scratch;
    m_Scratch = nullptr;
    m_ScratchUsed = 0;
    delete[] m_ScreenCopy;
    m_ScreenCopy = nullptr;
    delete[] m_PerspRows;
    m_PerspRows = nullptr;
    // First set past last marks the perspective range as empty.
    m_PerspFirst = 0;
    m_PerspLast = -1;
    delete[] m_Buffer8;
    m_Buffer8 = nullptr;
    if (ownTarget)
        m_RenderPixels = nullptr;
    // These point into platform memory, so they are only dropped here and never freed.
    FrontBuffer = nullptr;
    m_RawFrame = nullptr;
}

int ssDisplayS16::DeviceClose()
{
    FreeBuffers();
    if (m_GxOpen) {
        if (plat::HasBackend())
            plat::Get().GXCloseDisplay();
        m_GxOpen = false;
    }
    return 0;
}

// ---- Begin, end, flip ------------------------------------------------------------------

void ssDisplayS16::BeginDraw()
{
    if (UseGAPI && m_GxOpen) {
        // A fresh front-buffer pointer is fetched each frame. When it is null, Flip returns
        // without copying.
        FrontBuffer = static_cast<uint16_t*>(plat::Get().GXBeginDraw());
        if (FrontBuffer == nullptr) {
            TracePrintf(2, u"FrontBuffer=NULL");
        } else if (m_RotatedFrame == 1) {
            // A frame with a negative row step starts at the end of its
            // first row.
            FrontBuffer = reinterpret_cast<uint16_t*>(reinterpret_cast<uintptr_t>(FrontBuffer) -
                                                      (static_cast<uintptr_t>(m_Width) * 2 - 2));
        }
    }
    // Drawing always restarts on the back buffer, undoing any target that was chosen during the
    // previous frame.
    m_RenderPixels = m_BackBuffer;
    m_RenderBpp = 16;
    m_RenderWidth = m_Width;
    m_RenderHeight = m_Height;
    m_RenderPitch = m_Width * 2;
}

void ssDisplayS16::EndDraw()
{
    // Each GXBeginDraw in BeginDraw is paired with this GXEndDraw.
    if (UseGAPI && m_GxOpen)
        plat::Get().GXEndDraw();
}

void ssDisplayS16::Flip()
{
    // A null back buffer means the device is not open.
    if (m_BackBuffer == nullptr)
        return;
    const size_t pixels = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    if (UseGDI) {
        plat::Get().BitBlt(m_BackBuffer, m_Width, m_Height);
    } else if (UseRAW) {
        if (m_RawFrame != nullptr)
            std::memcpy(m_RawFrame, m_BackBuffer, pixels * 2);
    } else if (UseGAPI) {
        if (FrontBuffer == nullptr)
            return;
        // Copy-and-clear takes precedence. A full copy happens once: the flag is reset, and the
        // screen copy is refreshed so later changed-word flips compare against what the frame now
        // holds.
        if (m_CopyAndClear) {
            FlipChangedAndClear();
        } else if (m_FullCopy) {
            m_FullCopy = 0;
            std::memcpy(FrontBuffer, m_BackBuffer, pixels * 2);
            std::memcpy(m_ScreenCopy, m_BackBuffer, pixels * 2);
        } else {
            FlipChanged();
        }
    }
}

// The frame taken as 32-bit words of two pixels; only words that differ from
// what was last written reach the (slow) frame buffer. Blocks that match
// the screen copy as a whole are passed over with one wide comparison; a
// block that differs is gone through word by word.
void ssDisplayS16::FlipChanged()
{
    if (FrontBuffer == nullptr || m_BackBuffer == nullptr || m_ScreenCopy == nullptr)
        return;
    // Example: 240 x 320 pixels give 38400 words, which are checked as 600 blocks of 64.
    const size_t words = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) / 2;
    const uint8_t* back = reinterpret_cast<const uint8_t*>(m_BackBuffer);
    uint8_t* copy = reinterpret_cast<uint8_t*>(m_ScreenCopy);
    uint8_t* front = reinterpret_cast<uint8_t*>(FrontBuffer);
    constexpr size_t kBlockWords = 64;
    for (size_t at = 0; at < words; at += kBlockWords) {
        const size_t n = std::min(kBlockWords, words - at);
        if (std::memcmp(back + at * 4, copy + at * 4, n * 4) == 0)
            continue;
        for (size_t k = at; k < at + n; ++k) {
            uint32_t b, c;
            // Words are moved with memcpy, so no pointer is read as uint32_t directly.
            std::memcpy(&b, back + k * 4, 4);
            std::memcpy(&c, copy + k * 4, 4);
            if (b != c) {
                // The word is written to both the frame and the screen copy, keeping the copy
                // equal to what the frame holds.
                std::memcpy(front + k * 4, &b, 4);
                std::memcpy(copy + k * 4, &b, 4);
            }
        }
    }
}

void ssDisplayS16::FlipChangedAndClear()
{
    if (FrontBuffer == nullptr || m_BackBuffer == nullptr || m_ScreenCopy == nullptr)
        return;
    const size_t rowBytes = static_cast<size_t>(m_Width) * 2;
    // This walks row by row, m_Width / 2 words a row. Besides copying changed words, it zeroes
    // each back-buffer word after comparing it, so the next frame starts from a cleared buffer.
    const int words = m_Width / 2;
    uint8_t* back = reinterpret_cast<uint8_t*>(m_BackBuffer);
    uint8_t* copy = reinterpret_cast<uint8_t*>(m_ScreenCopy);
    uint8_t* front = reinterpret_cast<uint8_t*>(FrontBuffer);
    const uint32_t zero = 0;
    for (int y = 0; y < m_Height; ++y) {
        const size_t row = static_cast<size_t>(y) * rowBytes;
        for (int i = 0; i < words; ++i) {
            const size_t at = row + static_cast<size_t>(i) * 4;
            uint32_t b, c;
            std::memcpy(&b, back + at, 4);
            std::memcpy(&c, copy + at, 4);
            if (b != c) {
                std::memcpy(front + at, &b, 4);
                std::memcpy(copy + at, &b, 4);
            }
            std::memcpy(back + at, &zero, 4);
        }
    }
}

void ssDisplayS16::Clear()
{
    if (m_RenderPixels == nullptr)
        return;
    // Pixels take one byte at 8 bits and two otherwise. Each row clears at most one pitch, and a
    // negative width or pitch clears nothing.
    const size_t bytes = m_RenderBpp == 8 ? 1 : 2;
    const size_t row = std::min(static_cast<size_t>(std::max(m_RenderWidth, 0)) * bytes,
                                static_cast<size_t>(std::max(m_RenderPitch, 0)));
    uint8_t* p = static_cast<uint8_t*>(m_RenderPixels);
    for (int y = 0; y < m_RenderHeight; ++y)
        std::memset(p + static_cast<size_t>(y) * m_RenderPitch, 0, row);
}

// ---- Fills -------------------------------------------------------------------------------

namespace {

// A caller's 16-bit surface with the render target's size, no wider than its
// rows.
s16::Surface FillSurface16(const ssDisplayS16& d, void* surface, int pitch)
{
    // The width is cut to what one row's pitch holds, so fills never cross into the next row. A
    // non-positive pitch gives width 0, and every fill does nothing.
    const int width = std::min(d.m_RenderWidth, std::max(pitch, 0) / 2);
    return s16::MakeSurface(surface, width, d.m_RenderHeight, pitch, 16, d.Is444());
}

}  // namespace

void ssDisplayS16::FillSolid(uint16_t* surface, const ssRect* rect, uint32_t colour, int pitch)
{
    if (rect != nullptr)
        s16::FillSolid(FillSurface16(*this, surface, pitch), *rect, colour);
}

void ssDisplayS16::FillStipple(uint16_t* surface, const ssRect* rect, uint32_t colourPair,
                               int pitch)
{
    if (rect != nullptr)
        s16::FillStipple(FillSurface16(*this, surface, pitch), *rect, colourPair);
}

void ssDisplayS16::FillBlend(uint16_t* surface, const ssRect* rect, uint32_t colour, int pitch)
{
    if (rect != nullptr)
        s16::FillBlend(FillSurface16(*this, surface, pitch), *rect, colour);
}

void ssDisplayS16::FillRect8(uint8_t* surface, const ssRect* rect, uint32_t value, int pitch)
{
    // The 8-bit buffer: rows of m_Width bytes.
    if (rect == nullptr)
        return;
    // A pitch of zero or less means rows of m_Width bytes. The surface height is m_Height, not the
    // render height.
    if (pitch <= 0)
        pitch = m_Width;
    const int width = std::min(m_Width, pitch);
    s16::FillRect8(s16::MakeSurface(surface, width, m_Height, pitch, 8, false), *rect,
                   static_cast<uint8_t>(value));
}

void ssDisplayS16::FillRect(const ssRect* rect, int mode, uint32_t colour)
{
    if (rect == nullptr || m_RenderPixels == nullptr)
        return;
    ssRect r;
    // The rectangle is turned into the frame's axes, with right and bottom exclusive, before
    // filling.
    RotateRectExclusive(&r, rect);
    uint16_t* target = static_cast<uint16_t*>(m_RenderPixels);
    const int pitch = m_RenderPitch;
    // Bit 0 clear draws an outline. Mode 7 matches both tests below, so stipple wins. Example
    // outline for left 10, top 10, right 20, bottom 15: rows 10 and 14 span x 10 to 19, and
    // columns 10 and 19 span y 11 to 13, so each corner is drawn once.
    if ((mode & 1) == 0) {
        const ssRect top = {r.left, r.top, r.right, r.top + 1};
        const ssRect bottom = {r.left, r.bottom - 1, r.right, r.bottom};
        const ssRect left = {r.left, r.top + 1, r.left + 1, r.bottom - 1};
        const ssRect right = {r.right - 1, r.top + 1, r.right, r.bottom - 1};
        FillSolid(target, &top, colour, pitch);
        FillSolid(target, &bottom, colour, pitch);
        FillSolid(target, &left, colour, pitch);
        FillSolid(target, &right, colour, pitch);
    } else if ((mode & 3) == 3) {
        FillStipple(target, &r, colour, pitch);
    } else if ((mode & 5) == 5) {
        FillBlend(target, &r, colour, pitch);
    } else {
        FillSolid(target, &r, colour, pitch);
    }
}

void ssDisplayS16::FillRectNorm(const ssRect* normRect, int mode, uint32_t colour)
{
    if (normRect == nullptr)
        return;
    ssRect r;
    // Normalised coordinates become pixels here, and FillRect then applies the rotation.
    NormRectToPixels(&r, normRect, 0);
    FillRect(&r, mode, colour);
}

void ssDisplayS16::FillTriangle(const ssPoint* points, int, uint32_t colour)
{
    if (points == nullptr)
        return;
    ssScreenVertex v[3] = {};
    // Vertices are taken in the order 0, 2, 1, which reverses the winding. The clamp to plus or
    // minus 32767 keeps the 16.16 value within int: 32767 x 65536 is 2147418112. The second
    // parameter is unused.
    const int order[3] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const ssPoint& in = points[order[i]];
        const ssPoint p = RotatePoint(in.x, in.y);
        v[i].sx = std::clamp(p.x, -32767, 32767) * 0x10000;
        v[i].sy = std::clamp(p.y, -32767, 32767) * 0x10000;
        v[i].attr[0] = colour;
    }
    const ssScreenVertex* list[3] = {&v[0], &v[1], &v[2]};
    s16::FillPolygonFlat(RenderSurface(), list, 3);
}
