// Image files as the texture loader reads them: TGA (raw and run-length),
// the palettised image, the stored-pixel images (the JPEG one included) and
// plain JPEG, each converted into the formats the game asks for, then
// turned and rescaled as the display does on load.
#include <cstdint>

#include "gfx/ssGfxTypes.h"
#include "gfx/ssTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Request {
        int targetBits, format;
    };
    static const Request requests[] = {
        {16, ssTexFmtSurface}, {12, ssTexFmtSurface}, {16, ssTexFmtArgb32},
        {16, ssTexFmtArgb4444}, {32, ssTexFmtShade8},
    };
    int turn = 0;
    for (const Request& r : requests) {
        ssTexture t(r.targetBits);
        const uint32_t result = t.LoadFromMemory(data, size, r.format);
        if ((result & 0x80000000u) && result != ssImageStored) continue;
        // The display turns every image by its rotation and rescales the
        // design-size pictures to the screen: from 240 x 320 to 480 x 640,
        // or from 320 x 240 to 240 x 240.
        t.Rotate(++turn & 3);
        if (turn & 1) t.Resample(240, 320, 480, 640);
        else t.Resample(320, 240, 240, 240);
    }
    return 0;
}
