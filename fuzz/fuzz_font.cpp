// The ".fnt" bitmap font, both forms: loaded as it is and rescaled,
// measured, and every glyph drawn in every rotation.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ssFileStream.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssFont.h"
#include "gfx/ssMediaLoaders.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

ssDisplayS16* Display() {
    static ssDisplayS16* d = [] {
        plat::DeviceProfile p;
        p.width = 240;
        p.height = 240;
        plat::Install(plat::CreateHeadlessBackend(p));
        ssInstallMediaLoaders();
        auto* display = new ssDisplayS16();
        display->UseGDI = true;
        display->Init(nullptr, 240, 240, 16, nullptr);
        return display;
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ssDisplayS16* d = Display();
    auto image = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    // Every character with a table entry, and a few without.
    std::u16string text = u"\x01\x1F";
    for (char16_t c = 32; c <= 288; ++c) text.push_back(c);
    for (float scale : {1.0f, 0.75f}) {
        ssMemStream stream(0, image, 0, static_cast<uint32_t>(size));
        ssFontS16 font(d);
        if (font.Load(&stream, scale, scale) != 0) continue;
        font.GetTextWidth(text.c_str());
        for (int rotation = 0; rotation < 4; ++rotation) {
            d->m_Rotate = rotation;
            font.DrawText(-3, 5, 0xFFFF, 0, text.c_str(), 1, nullptr, rotation & 1);
            if (rotation < 2) font.DrawTextRotated(200, -2, 0x1234, 0x0F0F, text.c_str(), 0, nullptr, 0);
        }
        d->m_Rotate = 0;
    }
    return 0;
}
