// The display's text operations: measuring, drawing one line at a logical
// position (with a drop shadow, turned to the display rotation), and
// word-wrapped, optionally centred text inside a rectangle. The glyphs are
// drawn by the font (ssFontS16 on the 16-bit display).
//
// Clip rectangles are physical and exclusive, as on the display's clip
// stack; a caller's logical clip is mapped with the exclusive rectangle
// mapping so that text, fills and blits agree on the same edges.
#include <cstdint>

#include "gfx/ssDisplay.h"
#include "gfx/ssFont.h"

namespace {

// Longest word drawn in one piece; longer runs are cut.
constexpr int kMaxWord = 255;

int TextLength(const char16_t* text, int length)
{
    int n = 0;
    while (text[n] && (length < 0 || n < length))
        ++n;
    return n;
}

bool IsBreak(char16_t c) { return c == u' ' || c == u'\n'; }

// Finds the next word from `pos`: skips spaces; stops at a newline or the
// end. Returns false at a newline or the end (with `pos` on it).
bool NextWord(const char16_t* text, int end, int& pos, int& start, int& len)
{
    while (pos < end && text[pos] == u' ')
        ++pos;
    if (pos >= end || text[pos] == u'\n')
        return false;
    start = pos;
    while (pos < end && !IsBreak(text[pos]))
        ++pos;
    len = pos - start;
    return true;
}

void CopyWord(char16_t* out, const char16_t* text, int start, int len)
{
    if (len > kMaxWord)
        len = kMaxWord;
    for (int i = 0; i < len; ++i)
        out[i] = text[start + i];
    out[len] = 0;
}

// Lays out one line of wrapped text from `pos`: the words that fit,
// running from x (leftwards when mirrored) between the edges `left` and
// `limit`. Returns where the line ends; `lx` ends after its last word's
// advance.
int LineEnd(ssDisplay& d, ssFont* font, const char16_t* text, int end, int pos, int x, bool mirrored, int left,
            int limit, int& lx)
{
    const int gap = font->m_SpaceWidth + font->m_Spacing;
    char16_t word[kMaxWord + 1];
    lx = x;
    int scan = pos, placed = 0, start = 0, len = 0;
    while (NextWord(text, end, scan, start, len)) {
        CopyWord(word, text, start, len);
        int ww = 0, wh = 0;
        d.MeasureText(font, word, &ww, &wh, 0);
        // A word fits while it ends a pixel inside the right edge, or,
        // running leftwards, more than a pixel inside the left edge.
        const bool fits = mirrored ? lx - ww > left + 1 : lx + ww <= limit;
        if (placed > 0 && !fits)
            return start;   // the word opens the next line
        lx += mirrored ? -(ww + gap) : ww + gap;
        ++placed;
    }
    return scan;
}

// Where the line after one ending at `pos` starts: a newline ends its line,
// and the spaces after a break are not shown.
int NextLineStart(const char16_t* text, int end, int pos)
{
    if (pos < end && text[pos] == u'\n')
        ++pos;
    while (pos < end && text[pos] == u' ')
        ++pos;
    return pos;
}

}  // namespace

int ssDisplay::WrappedTextHeight(ssFont* font, const char16_t* text, int width)
{
    if (!font || !text || font->Height() <= 0)
        return 0;
    const int end = TextLength(text, -1);
    int pos = 0, lines = 0, lx = 0;
    while (pos < end) {
        pos = NextLineStart(text, end, LineEnd(*this, font, text, end, pos, 0, false, 0, width - 1, lx));
        ++lines;
    }
    return lines > 0 ? lines * font->Height() + (lines - 1) * font->m_Spacing : 0;
}

// ---- Measuring -------------------------------------------------------------------------

void ssDisplay::MeasureText(ssFont* font, const char16_t* text, int* width, int* height,
                            int wrap)
{
    const int wrapWidth = width ? *width : 0;
    int w = 0, h = 0;
    const int gh = font ? font->Height() : 0;
    if (font && text) {
        for (; *text; ++text) {
            const char16_t c = *text;
            if (c >= 32) {
                if (c == u' ') {
                    w += font->m_SpaceWidth;
                } else if (const ssImageFile::FntGlyph* g = font->Glyph(c)) {
                    w += g->width + font->m_Spacing;
                }
                if (wrap && w > wrapWidth) {
                    w = 0;
                    h += gh;
                }
            } else if (c == 8) {
                w += 4 * font->m_SpaceWidth;
            } else {
                w = 0;
            }
        }
    }
    h += gh;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void ssDisplay::MeasureTextNorm(ssFont* font, const char16_t* text, int* width, int* height)
{
    int w = 0, h = 0;
    MeasureText(font, text, &w, &h, 0);
    if (width)
        *width = m_VWidth > 0 ? static_cast<int>((static_cast<int64_t>(w) << 16) / m_VWidth) : 0;
    if (height)
        *height =
            m_VHeight > 0 ? static_cast<int>((static_cast<int64_t>(h) << 16) / m_VHeight) : 0;
}

// ---- One line ---------------------------------------------------------------------------

void ssDisplay::DrawText(ssFont* font, int x, int y, const char16_t* text, int length,
                         uint32_t colour, uint32_t backColour, uint32_t shadowColour, int fillBack,
                         int shadow, int hidden, int /*reserved*/, const ssRect* clip, int wrapped,
                         int centred)
{
    if (hidden || !font || !text)
        return;
    const int W = m_Width, H = m_Height;
    const int rotate = m_Rotate & 3;
    const int s = font->Height() / 9;

    // The colour words carry a marker in their top byte for fonts that want
    // it; the 16-bit font reads the low half only.
    const uint32_t fg = (colour & 0x00FFFFFF) | 0xDF000000u;
    const uint32_t bg = (backColour & 0x00FFFFFF) | 0xFF000000u;
    const uint32_t sh = (shadowColour & 0x00FFFFFF) | 0xCF000000u;

    ssRect physClip;
    const ssRect* passed = nullptr;
    if (clip) {
        RotateRectExclusive(&physClip, clip);
        passed = &physClip;
    }

    auto draw = [&](int px, int py, uint32_t c, const ssRect* cr) {
        if (wrapped) {
            if (rotate & 1)
                DrawTextWrappedRotated(font, px, py, text, length, c, bg, fillBack, cr, centred,
                                       rotate == 3);
            else
                DrawTextWrapped(font, px, py, text, length, c, bg, fillBack, cr, centred,
                                rotate == 2);
            return;
        }
        switch (rotate) {
        case 0: font->DrawText(px, py, c, bg, text, fillBack, cr, 0); break;
        case 1: font->DrawTextRotated(px, py, c, bg, text, fillBack, cr, 0); break;
        case 2: font->DrawText(px, py, c, bg, text, fillBack, cr, 1); break;
        default: font->DrawTextRotated(px, py, c, bg, text, fillBack, cr, 1); break;
        }
    };

    ssPoint at;
    switch (rotate) {
    case 0: at = {x, y}; break;
    case 1: at = {y, H - x - 1}; break;
    case 2: at = {W - x - 1, H - y - 1}; break;
    default: at = {W - y - 1, x}; break;
    }
    if (!shadow) {
        draw(at.x, at.y, fg, passed);
        return;
    }

    // The shadow first, moved s right and s down on the logical screen.
    ssPoint sp;
    switch (rotate) {
    case 0: sp = {x + s, y + s}; break;
    case 1: sp = {y + s, H - x - 1 - s}; break;
    case 2: sp = {W - x - 1 - s, H - y - 1 - s}; break;
    default: sp = {W - y - 1 - s, x + s}; break;
    }
    draw(sp.x, sp.y, sh, passed);

    // Then the text, with the right and bottom edges of the physical clip
    // moved by s: in for rotation 0, and for the turned frames the way each
    // rotation has them.
    ssRect moved = passed ? *passed : *GetClipRect();
    switch (rotate) {
    case 0: moved.right -= s; moved.bottom -= s; break;
    case 1: moved.right -= s; moved.bottom += s; break;
    case 2: moved.right += s; moved.bottom += s; break;
    default: moved.right += s; moved.bottom -= s; break;
    }
    draw(at.x, at.y, fg, &moved);
}

void ssDisplay::DrawTextNorm(ssFont* font, int32_t nx, int32_t ny, const char16_t* text,
                             int length, uint32_t colour, uint32_t backColour,
                             uint32_t shadowColour, int fillBack, int shadow, int hidden,
                             int reserved, const ssRect* clip, int wrapped, int centred)
{
    const bool turned = (m_Rotate & 1) != 0;
    const int64_t lw = turned ? m_Height : m_Width;
    const int64_t lh = turned ? m_Width : m_Height;
    // Rounded towards zero.
    const int x = static_cast<int>(static_cast<int64_t>(nx) * lw / 65536);
    const int y = static_cast<int>(static_cast<int64_t>(ny) * lh / 65536);
    DrawText(font, x, y, text, length, colour, backColour, shadowColour, fillBack, shadow, hidden,
             reserved, clip, wrapped, centred);
}

// ---- Wrapped text ---------------------------------------------------------------------------

void ssDisplay::DrawTextWrapped(ssFont* font, int x, int y, const char16_t* text, int length,
                                uint32_t colour, uint32_t backColour, int fillBack,
                                const ssRect* clip, int centred, int mirrored)
{
    if (!font || !text || font->Height() <= 0)
        return;
    const ssRect c = clip ? *clip : *GetClipRect();
    const int end = TextLength(text, length);
    const int h = font->Height();
    const int gap = font->m_SpaceWidth + font->m_Spacing;
    const int limit = c.right - 1 > 0 ? c.right - 1 : 0;
    char16_t word[kMaxWord + 1];
    int start = 0, len = 0;

    int pos = 0;
    int lineY = y;
    while (pos < end) {
        // Layout of one line: the words that fit, and where it ends.
        int lx = x;
        const int lineEnd = LineEnd(*this, font, text, end, pos, x, mirrored != 0, c.left, limit, lx);
        // The line is measured to x after its last word, the advance after
        // it included.
        const int used = mirrored ? x - lx : lx - x;
        const int offset = centred ? ((c.right - c.left) - used) / 2 : 0;

        // Drawing it.
        int wx = x;
        int p = pos;
        while (p < lineEnd && NextWord(text, lineEnd, p, start, len)) {
            CopyWord(word, text, start, len);
            int ww = 0, wh = 0;
            MeasureText(font, word, &ww, &wh, 0);
            font->DrawText(mirrored ? wx - offset : wx + offset, lineY, colour, backColour, word,
                           fillBack, nullptr, mirrored);
            wx += mirrored ? -(ww + gap) : ww + gap;
        }

        pos = NextLineStart(text, end, lineEnd);
        if (pos >= end)
            break;
        // The next line; layout stops at the first line past the clip.
        if (mirrored) {
            lineY -= font->m_Spacing + h;
            if (lineY - h + 1 < c.top)
                break;
        } else {
            lineY += font->m_Spacing + h;
            if (lineY + h > c.bottom)
                break;
        }
    }
}

void ssDisplay::DrawTextWrappedRotated(ssFont* font, int x, int y, const char16_t* text,
                                       int length, uint32_t colour, uint32_t backColour,
                                       int fillBack, const ssRect* clip, int centred,
                                       int mirrored)
{
    if (!font || !text || font->Height() <= 0)
        return;
    const ssRect c = clip ? *clip : *GetClipRect();
    const int end = TextLength(text, length);
    const int h = font->Height();
    const int gap = font->m_SpaceWidth + font->m_Spacing;
    char16_t word[kMaxWord + 1];

    // The words run up the frame (down when mirrored); lines step right
    // (left when mirrored) by the glyph height.
    int pos = 0;
    int lineX = x;
    while (pos < end) {
        int ly = y, scan = pos, placed = 0, start = 0, len = 0;
        while (NextWord(text, end, scan, start, len)) {
            CopyWord(word, text, start, len);
            int ww = 0, wh = 0;
            MeasureText(font, word, &ww, &wh, 0);
            // A word fits while it stays within two pixels of the edge it
            // runs towards.
            const bool fits = mirrored ? ly + ww < c.bottom + 2 : ly - ww > c.top - 2;
            if (placed > 0 && !fits) {
                scan = start;
                break;
            }
            ly += mirrored ? ww + gap : -(ww + gap);
            ++placed;
        }
        const int lineEnd = scan;
        // Measured to y after the last word, as the unturned layout does.
        const int used = mirrored ? ly - y : y - ly;
        const int offset = centred ? ((c.bottom - c.top) - used) / 2 : 0;

        int wy = y;
        int p = pos;
        while (p < lineEnd && NextWord(text, lineEnd, p, start, len)) {
            CopyWord(word, text, start, len);
            int ww = 0, wh = 0;
            MeasureText(font, word, &ww, &wh, 0);
            font->DrawTextRotated(lineX, mirrored ? wy + offset : wy - offset, colour, backColour,
                                  word, fillBack, nullptr, mirrored);
            wy += mirrored ? ww + gap : -(ww + gap);
        }

        pos = lineEnd;
        if (pos < end && text[pos] == u'\n')
            ++pos;
        while (pos < end && text[pos] == u' ')
            ++pos;
        if (pos >= end)
            break;
        if (mirrored) {
            lineX -= h;
            if (lineX - h + 1 < c.left)
                break;
        } else {
            lineX += h;
            if (lineX + h > c.right)
                break;
        }
    }
}
