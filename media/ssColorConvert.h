// YCbCr 4:2:0 to 16-bit colour conversion of movie frames: the per-pixel
// conversions to RGB565 and RGB444 with ordered dithering, and the frame
// conversion that writes a decoded picture centred into a 16-bit render
// target, turned by the display's rotation and, on RGB565, optionally
// doubled, or shrunk when it is larger than the target. Integer arithmetic only; one frame routine per rotation, size and
// format, so no test is made per pixel.
#pragma once

#include <cstdint>

// The planes of a decoded frame. 8-bit planes, chroma subsampled 2 x 2, rows
// from the bottom of the picture up: row j of a plane (j = 0 the bottom row)
// starts at pointer + j x stride (strides may be negative).
struct YuvPlanes {
    uint32_t width = 0;      // word 0: the frame's width (filled by the decoder)
    uint32_t height = 0;     // word 1
    int32_t yStride = 0;     // word 2: luma row stride in bytes
    uint32_t reserved3 = 0;
    uint32_t reserved4 = 0;
    int32_t uvStride = 0;    // word 5: chroma row stride in bytes
    const uint8_t* y = nullptr;   // word 6
    const uint8_t* cb = nullptr;  // word 7
    const uint8_t* cr = nullptr;  // word 8
};

// Ordered-dither thresholds, index (x & 3) + 4 (y & 3), x the column and y
// the row of the frame in decoding order.
extern const int32_t Dither565Table[16];
extern const int32_t Dither444Table[16];

// One pixel, BT.601 studio swing in 13-bit fixed point, dithered against the
// threshold t.
uint16_t YuvToRgb565(int y, int cb, int cr, int32_t t);
uint16_t YuvToRgb444(int y, int cb, int cr, int32_t t);

// A 16-bit render target: `pitch` bytes between rows.
struct ssPixelTarget {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

enum class ssPixelFormat { Rgb565, Rgb444 };

// Converts the width x height picture of `planes` centred into the target,
// turned by `rotate` quarter turns (the display's logical-to-frame
// rotation); `doubled` makes every pixel a 2 x 2 block on RGB565 (RGB444 is
// always single size) when the doubled picture fits. A picture larger than
// the target is shrunk to fit it whole, keeping its aspect: each shown pixel
// is the source pixel under its centre. The target outside the picture is
// not touched.
void ConvertFrame(const YuvPlanes& planes, int width, int height, const ssPixelTarget& target,
                  int rotate, ssPixelFormat format, bool doubled);

// Converts without dithering into RGB565 pixels, rows from the bottom of the
// picture up, `pitch` bytes apart.
void ConvertFrameToImage(const YuvPlanes& planes, int width, int height, uint8_t* pixels,
                         int32_t pitch);
