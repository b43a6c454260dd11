// The JPEG decoder glue on its own, in every output format it offers.
#include <cstdint>
#include <initializer_list>

#include "gfx/ssGfxTypes.h"
#include "gfx/ssTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int format : {ssTexFmtSurface, ssTexFmtArgb32}) {
        int width = 0, height = 0, pitch = 0;
        uint8_t* pixels = LoadJpeg(data, size, &width, &height, &pitch, format);
        if (pixels) {
            // Touch the last byte: the buffer must hold every row.
            volatile uint8_t last = pixels[static_cast<size_t>(pitch) * height - 1];
            (void)last;
        }
        delete[] pixels;
    }
    return 0;
}
