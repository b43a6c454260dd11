// Bitmap fonts. ssFont holds one ".fnt" font: its header, the glyph table
// (characters 32-287) and the 8-bit coverage strip of all glyphs side by
// side. ssFontS16 draws it into the 16-bit render target of a display,
// blending every glyph pixel over what is there. Fonts are obtained from the
// display's font cache (ssDisplay::LoadFont).
#pragma once

#include <cstdint>

#include "gfx/ImageFormats.h"
#include "gfx/ssGfxTypes.h"

class ssStream;
class ssDisplay;

// The header as held in memory: the file's fields and the strip.
struct ssFontHeader : ssImageFile::FntHeader {
    uint8_t* strip = nullptr;
};

class ssFont {
public:
    ssFont();
    virtual ~ssFont();

    // Reads the font (either form of the file) and closes the stream (the
    // caller deletes it). 0; -1 without a stream; -2 when the file is
    // damaged (the font then has no glyphs).
    virtual int Load(ssStream* stream);
    // Draw the text at a physical position; the base font draws nothing.
    // Colours are surface pixels in the low 16 bits; `clip` is a physical
    // rectangle (right and bottom exclusive) or null for the display's
    // current clip. Both return 0.
    virtual int DrawText(int x, int y, uint32_t colour, uint32_t backColour, const char16_t* text,
                         int fillBack, const ssRect* clip, int mirrored);
    virtual int DrawTextRotated(int x, int y, uint32_t colour, uint32_t backColour,
                                const char16_t* text, int fillBack, const ssRect* clip,
                                int mirrored);

    // Sum over the characters of spacing plus the space width (space) or
    // the glyph's width. Characters without a table entry add nothing.
    int GetTextWidth(const char16_t* text) const;

    int AddRef();
    int Release();      // never below 0; returns the count

    // The glyph of character c, or null when c has no table entry (below 32
    // or above 287) or the font has no glyphs.
    const ssImageFile::FntGlyph* Glyph(uint32_t c) const;
    int Height() const { return m_Header ? m_Header->height : 0; }
    const char* Name() const { return m_Header ? m_Header->name : ""; }

    // ---- State ------------------------------------------------------------
    ssFontHeader* m_Header = nullptr;
    int32_t m_Spacing = 0;          // pixels added after each glyph
    int32_t m_Reserved = 0;
    int32_t m_RefCount = 0;
    int32_t m_SpaceWidth = 0;       // pixels a space advances
    int32_t m_TargetBpp = 16;

protected:
    void FreeGlyphs();

private:
    ssFont(const ssFont&) = delete;
    ssFont& operator=(const ssFont&) = delete;
};

class ssFontS16 : public ssFont {
public:
    explicit ssFontS16(ssDisplay* display);
    ~ssFontS16() override;

    // Load at scale 1.0.
    int Load(ssStream* stream) override;
    // ssFont::Load, then spacing 0 and space width height / 3; unless both
    // scales are exactly 1.0 the glyphs are rescaled.
    int Load(ssStream* stream, float scaleX, float scaleY);

    int DrawText(int x, int y, uint32_t colour, uint32_t backColour, const char16_t* text,
                 int fillBack, const ssRect* clip, int mirrored) override;
    int DrawTextRotated(int x, int y, uint32_t colour, uint32_t backColour, const char16_t* text,
                        int fillBack, const ssRect* clip, int mirrored) override;

    // Scales every glyph (widths with the dropped fractions carried from
    // glyph to glyph), the height and the space width; bilinear.
    void ResampleGlyphs(float scaleX, float scaleY);

    ssDisplay* m_Display = nullptr;
    uint8_t* m_ResampledStrip = nullptr;
};
