/*
 * Row loops over Blend.h's pixel blends, each pixel replaced in place in the given row.
 */
#include "gfx/Blend.h"

void BlendRow(bool is444, uint16_t* row, int count, uint32_t colour, uint32_t a)
{
    // Depth is chosen once per row rather than per pixel.
    if (is444) {
        for (int i = 0; i < count; ++i)
            row[i] = BlendPixel444(row[i], colour, a);
    } else {
        for (int i = 0; i < count; ++i)
            row[i] = BlendPixel565(row[i], colour, a);
    }
}

void BlendRowTexel32(bool is444, uint16_t* row, const uint32_t* texels, int count)
{
    for (int i = 0; i < count; ++i)
        row[i] = BlendTexel32(is444, row[i], texels[i]);
}
