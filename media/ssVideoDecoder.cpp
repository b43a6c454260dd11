/*
 * Turns compressed movie frames into pixels. The null decoder only stores the display and size,
 * and its drawing fills the destination rectangle through the display. The VP3 decoder owns one
 * codec instance and feeds it each frame in Decode. It draws the last decoded planes either into
 * the display's 16-bit render target or into a 16-bit texture, clipped to what both the file and
 * the decoder report. The VP3 decoder does not use the dest and source rectangles.
 */
#include "media/ssVideoDecoder.h"

#include <algorithm>
#include <cctype>

#include "gfx/ssDisplay.h"
#include "gfx/ssTexture.h"
#include "media/ssVp3Codec.h"

// ---------------------------------------------------------------------------
// The null decoder.

ssVideoDecoder::ssVideoDecoder() = default;
ssVideoDecoder::~ssVideoDecoder() = default;

int ssVideoDecoder::Init(ssDisplay* display, int width, int height) {
    m_Display = display;
    m_Width = width;
    m_Height = height;
    return 0;
}

void ssVideoDecoder::Decode(const ssRect*, const ssRect*, const uint8_t*, uint32_t) {}

void ssVideoDecoder::DrawToScreen(const ssRect* dest, const ssRect*, const uint8_t*, uint32_t) {
    if (m_Display != nullptr && dest != nullptr)
        m_Display->FillRect(dest, 1, 0);
}

void ssVideoDecoder::DrawToImage(const ssRect* dest, const ssRect*, ssTexture*) {
    if (m_Display != nullptr && dest != nullptr)
        m_Display->FillRect(dest, 1, 0);
}

int ssVideoDecoder::Spare() { return 1; }

// Compares the first four characters without regard to case and stops at a terminator, so a
// shorter name is never read past its end. Characters after the fourth are ignored, so "VP31x"
// also matches.
bool IsVp3Handler(const char* handler) {
    if (handler == nullptr)
        return false;
    static const char kVp31[] = "vp31";
    for (int i = 0; i < 4; ++i)
        if (handler[i] == 0 ||
            std::tolower(static_cast<unsigned char>(handler[i])) != kVp31[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// VP3.

ssVP3Decoder::ssVP3Decoder() = default;

ssVP3Decoder::~ssVP3Decoder() {
    if (m_Instance != nullptr)
        Vp3StopDecoder(m_Instance);
    m_Instance = nullptr;
}

int ssVP3Decoder::Init(ssDisplay* display, int width, int height) {
    ssVideoDecoder::Init(display, width, height);
    // A second Init replaces the earlier instance. On failure m_Instance stays null, and Decode
    // and both draws then do nothing.
    if (m_Instance != nullptr) {
        Vp3StopDecoder(m_Instance);
        m_Instance = nullptr;
    }
    return Vp3StartDecoder(&m_Instance, width, height) ? 0 : -1;
}

void ssVP3Decoder::Decode(const ssRect*, const ssRect*, const uint8_t* data, uint32_t size) {
    if (m_Instance != nullptr)
        Vp3DecodeFrame(m_Instance, data, size, m_Width);
}

bool ssVP3Decoder::GetPlanes(YuvPlanes& planes) {
    return m_Instance != nullptr && Vp3GetPlanes(m_Instance, &planes);
}

void ssVP3Decoder::DrawToScreen(const ssRect*, const ssRect*, const uint8_t*, uint32_t) {
    YuvPlanes planes;
    if (m_Display == nullptr || !GetPlanes(planes))
        return;
    ssDisplay& d = *m_Display;
    ssPixelTarget target;
    target.pixels = static_cast<uint8_t*>(d.m_RenderPixels);
    target.pitch = d.m_RenderPitch;
    target.width = d.m_RenderWidth;
    target.height = d.m_RenderHeight;
    // Only 16-bit render targets are drawn to.
    if (d.m_RenderBpp != 16)
        return;
    // Never more than the decoder really made, whatever the file said.
    const int w = std::min<int>(m_Width, static_cast<int>(planes.width));
    const int h = std::min<int>(m_Height, static_cast<int>(planes.height));
    // A display reporting 12 bits per pixel gets RGB444, and any other gets RGB565.
    const ssPixelFormat format =
        d.BitsPerPixel() == 12 ? ssPixelFormat::Rgb444 : ssPixelFormat::Rgb565;
    ConvertFrame(planes, w, h, target, d.m_Rotate, format, m_DoubleSize != 0);
}

void ssVP3Decoder::DrawToImage(const ssRect*, const ssRect*, ssTexture* image) {
    YuvPlanes planes;
    if (image == nullptr || image->m_Pixels == nullptr || image->BytesPerPixel() != 2 ||
        !GetPlanes(planes))
        return;
    // The size is clipped three ways: a 320x240 file and frame drawn into a 256x256 texture
    // converts 256x240.
    const int w = std::min<int>({m_Width, static_cast<int>(planes.width), image->m_Width});
    const int h = std::min<int>({m_Height, static_cast<int>(planes.height), image->m_Height});
    // The row pitch is two bytes per pixel, which was checked above.
    ConvertFrameToImage(planes, w, h, image->m_Pixels, image->m_Width * 2);
}

int ssVP3Decoder::Spare() { return 1; }
