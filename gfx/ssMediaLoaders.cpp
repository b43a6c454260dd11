// The display caches' hooks, bound to ssTexture and the fonts.
#include "gfx/ssMediaLoaders.h"

#include "base/ssFileStream.h"
#include "gfx/ssDisplay.h"
#include "gfx/ssFont.h"
#include "gfx/ssTexture.h"

namespace {

// The display argument is unused; the texture's constructor keeps only 12 or 32 as the depth and
// turns any other value into 16.
ssTexture* NewTexture(ssDisplay*, int bitsPerPixel)
{
    return new ssTexture(bitsPerPixel);
}

uint32_t LoadTexture(ssTexture* texture, ssFileStream* stream, int format)
{
    // The second argument of LoadFromStream is always passed as 0; the value returned is the
    // texture's image result, where ssImageOk is 0.
    return texture->LoadFromStream(stream, 0, format);
}

void RotateTexture(ssTexture* texture, int rotate) { texture->Rotate(rotate); }

void ResampleTexture(ssTexture* texture, int fromW, int fromH, int toW, int toH)
{
    texture->Resample(fromW, fromH, toW, toH);
}

void DeleteTexture(ssTexture* texture) { delete texture; }

ssFont* NewFont(ssDisplay* display, int bitsPerPixel)
{
    // Every font made through these hooks is an ssFontS16 for the given display, and the target
    // depth is stored on it after construction.
    ssFontS16* font = new ssFontS16(display);
    font->m_TargetBpp = bitsPerPixel;
    return font;
}

bool LoadFont(ssFont* font, ssFileStream* stream, float xScale, float yScale)
{
    // Fonts made by NewFont take the scaled load; any other ssFont falls back to the unscaled
    // Load, and both count as loaded only when Load returns 0.
    if (ssFontS16* f16 = dynamic_cast<ssFontS16*>(font))
        return f16->Load(stream, xScale, yScale) == 0;
    return font->Load(stream) == 0;
}

const char* FontName(const ssFont* font) { return font->Name(); }

void DeleteFont(ssFont* font) { delete font; }

// The initializers are positional, so their order must match the order of the fields of
// ssMediaLoaders.
const ssMediaLoaders kLoaders = {NewTexture, LoadTexture,  RotateTexture,
                                 ResampleTexture, DeleteTexture, NewFont,
                                 LoadFont,   FontName,     DeleteFont};

}  // namespace

const ssMediaLoaders* ssDefaultMediaLoaders() { return &kLoaders; }

// Installs the same static table that ssDefaultMediaLoaders returns; it lives for the whole run,
// so the display may keep the pointer.
void ssInstallMediaLoaders() { ssDisplay::SetMediaLoaders(&kLoaders); }
