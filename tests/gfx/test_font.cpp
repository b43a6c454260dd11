// Bitmap fonts and text: both ".fnt" forms, damaged files, widths and
// measuring, glyph pixels drawn into a headless 16-bit display under every
// rotation, the background rules, shadows, wrapped layout, glyph rescaling,
// and the generated fonts of the program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ssFileStream.h"
#include "base/ssString.h"
#include "gfx/Blend.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssFont.h"
#include "gfx/ssMediaLoaders.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A stream over bytes in memory.
std::unique_ptr<ssMemStream> Stream(const Bytes& b)
{
    auto image = std::make_shared<const std::vector<uint8_t>>(b);
    return std::make_unique<ssMemStream>(0, image, 0, static_cast<uint32_t>(b.size()));
}

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A new-form font made byte by byte: height 12, row 16.
//   'A' x 0,  width 5: coverage 255 everywhere
//   'B' x 5,  width 6: coverage 128 on row 0, else 0
//   'C' x 11, width 3: coverage 5 everywhere (below one step of opacity)
//   character 287 (the last entry) x 14, width 2: 255
Bytes HandFont(uint16_t height = 12, uint16_t row = 16)
{
    Bytes b(1172 + static_cast<size_t>(row) * height, 0);
    Put16(b, 0, 257);
    const char* name = "Hand Font";
    std::memcpy(&b[4], name, std::strlen(name));
    Put16(b, 132, 256);
    Put16(b, 136, height);
    Put16(b, 138, row);
    auto glyph = [&](uint32_t c, uint16_t x, uint16_t w) {
        Put16(b, 142 + 4 * (c - 32), x);
        Put16(b, 144 + 4 * (c - 32), w);
    };
    glyph('A', 0, 5);
    glyph('B', 5, 6);
    glyph('C', 11, 3);
    glyph(287, 14, 2);
    for (int r = 0; r < height && row >= 16; ++r) {
        uint8_t* s = &b[1172 + static_cast<size_t>(r) * row];
        for (int k = 0; k < 5; ++k) s[k] = 255;
        if (r == 0)
            for (int k = 5; k < 11; ++k) s[k] = 128;
        for (int k = 11; k < 14; ++k) s[k] = 5;
        s[14] = s[15] = 255;
    }
    return b;
}

// A display on the headless platform with a square frame (so every
// rotation uses the same buffer), cleared to black.
struct Screen {
    std::unique_ptr<ssDisplayS16> d;
    explicit Screen(int size = 240, const std::string& root = "")
    {
        plat::DeviceProfile p;
        p.width = size;
        p.height = size;
        plat::Install(plat::CreateHeadlessBackend(p));
        ssInstallMediaLoaders();
        d = std::make_unique<ssDisplayS16>();
        d->UseGDI = true;
        WStrCopy(d->m_ResourceRoot, 257, FromUtf8(root).c_str());
        d->Init(nullptr, size, size, 16, nullptr);
        Clear();
    }
    ~Screen()
    {
        d.reset();
        ssDisplay::SetMediaLoaders(nullptr);
        plat::Uninstall();
    }
    void Clear(uint16_t v = 0)
    {
        for (int i = 0; i < d->m_Width * d->m_Height; ++i)
            d->m_BackBuffer[i] = v;
    }
    uint16_t& At(int x, int y) const { return d->m_BackBuffer[y * d->m_Width + x]; }
    int W() const { return d->m_Width; }
    int H() const { return d->m_Height; }
    // Bounding box and count of pixels that are not `bg`.
    struct Box { int x0, y0, x1, y1, count; };
    Box Lit(uint16_t bg = 0) const
    {
        Box b{1 << 30, 1 << 30, -1, -1, 0};
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                if (At(x, y) != bg) {
                    b.x0 = std::min(b.x0, x); b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x); b.y1 = std::max(b.y1, y);
                    ++b.count;
                }
        return b;
    }
};

std::unique_ptr<ssFontS16> LoadHand(ssDisplay* d)
{
    auto f = std::make_unique<ssFontS16>(d);
    auto s = Stream(HandFont());
    EXPECT_EQ(f->Load(s.get(), 1.0f, 1.0f), 0);
    return f;
}

// A font that draws nothing and notes every draw it is asked for: where,
// in which colour, with which clip, which way round.
struct Call {
    int x, y;
    uint32_t colour;
    bool rotated, mirrored, clipped;
    ssRect clip;
    std::u16string text;
};
struct RecordingFont : ssFont {
    std::vector<Call> calls;
    RecordingFont()
    {
        auto s = Stream(HandFont());
        EXPECT_EQ(Load(s.get()), 0);
        m_Spacing = 0;      // as the 16-bit font: words advance by width + space
    }
    int Note(int x, int y, uint32_t colour, const char16_t* text, const ssRect* clip, int mirrored,
             bool rotated)
    {
        calls.push_back({x, y, colour & 0xFFFF, rotated, mirrored != 0, clip != nullptr,
                         clip ? *clip : ssRect{}, text});
        return 0;
    }
    int DrawText(int x, int y, uint32_t colour, uint32_t, const char16_t* text, int,
                 const ssRect* clip, int mirrored) override
    {
        return Note(x, y, colour, text, clip, mirrored, false);
    }
    int DrawTextRotated(int x, int y, uint32_t colour, uint32_t, const char16_t* text, int,
                        const ssRect* clip, int mirrored) override
    {
        return Note(x, y, colour, text, clip, mirrored, true);
    }
    // "x,y" of each word drawn, in order.
    std::string Places() const
    {
        std::string out;
        for (const Call& c : calls) {
            if (!out.empty())
                out += ' ';
            out += std::to_string(c.x);
            out += ',';
            out += std::to_string(c.y);
        }
        return out;
    }
};

}  // namespace

// ---- Loading --------------------------------------------------------------------------------

TEST(FontLoad, NewFormAndSpacing)
{
    ssFont base;
    auto s = Stream(HandFont());
    ASSERT_EQ(base.Load(s.get()), 0);
    EXPECT_STREQ(base.Name(), "Hand Font");
    EXPECT_EQ(base.m_Header->magic, 257u);
    EXPECT_EQ(base.Height(), 12);
    EXPECT_EQ(base.m_Spacing, 1);        // 12 / 12
    EXPECT_EQ(base.m_SpaceWidth, 4);     // 12 / 3
    ASSERT_NE(base.Glyph('B'), nullptr);
    EXPECT_EQ(base.Glyph('B')->x, 5);
    EXPECT_EQ(base.Glyph(287)->width, 2);
    EXPECT_EQ(base.Glyph(31), nullptr);
    EXPECT_EQ(base.Glyph(288), nullptr);
    EXPECT_EQ(base.Glyph(0xFFFF), nullptr);

    ssFontS16 f16(nullptr);
    auto s2 = Stream(HandFont());
    ASSERT_EQ(f16.Load(s2.get(), 1.0f, 1.0f), 0);
    EXPECT_EQ(f16.m_Spacing, 0);
    EXPECT_EQ(f16.m_SpaceWidth, 4);

    // A small font keeps at least one pixel of spacing.
    ssFont small;
    auto s3 = Stream(HandFont(5, 16));
    ASSERT_EQ(small.Load(s3.get()), 0);
    EXPECT_EQ(small.m_Spacing, 1);
    EXPECT_EQ(small.m_SpaceWidth, 1);

    EXPECT_EQ(base.Load(nullptr), -1);
}

TEST(FontLoad, OlderFormFixture)
{
    std::ifstream in(std::string(CQX_TEST_FIXTURES) + "/gfx/old_form.fnt", std::ios::binary);
    ASSERT_TRUE(in.good());
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ssFont f;
    auto s = Stream(file);
    ASSERT_EQ(f.Load(s.get()), 0);
    EXPECT_EQ(f.m_Header->magic, 256u);   // converted
    EXPECT_STREQ(f.Name(), "Old Font");
    EXPECT_EQ(f.Height(), 6);
    EXPECT_EQ(f.m_Header->rowBytes, 6);
    EXPECT_EQ(f.Glyph('A')->width, 2);
    EXPECT_EQ(f.Glyph('B')->x, 2);
    EXPECT_EQ(f.Glyph('B')->width, 3);
    // The 128th entry keeps only its x; the table beyond is empty.
    EXPECT_EQ(f.Glyph(32 + 127)->x, 5);
    EXPECT_EQ(f.Glyph(32 + 127)->width, 0);
    EXPECT_EQ(f.Glyph(32 + 128)->x, 0);
    EXPECT_EQ(f.m_Header->strip[0], 255);
    EXPECT_EQ(f.m_Header->strip[2], 200);
}

TEST(FontLoad, DamagedFilesLeaveNoGlyphs)
{
    struct Case { const char* what; Bytes file; };
    Bytes shortStrip = HandFont();
    shortStrip.pop_back();
    Bytes wideGlyph = HandFont();
    Put16(wideGlyph, 142 + 4 * ('B' - 32), 12);    // x 12 + width 6 > row 16
    Bytes zeroHeight = HandFont();
    Put16(zeroHeight, 136, 0);
    const Bytes whole = HandFont();
    Bytes hugeRow = HandFont();
    Put16(hugeRow, 138, 0xFFFF);
    const Case cases[] = {
        {"strip one byte short", shortStrip},
        {"glyph past the strip's row", wideGlyph},
        {"height 0", zeroHeight},
        {"row length larger than the file", hugeRow},
        {"new form cut inside the header", Bytes(whole.begin(), whole.begin() + 700)},
        {"older form cut inside the header", Bytes(300, 'x')},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        ssFontS16 f(nullptr);
        auto s = Stream(c.file);
        EXPECT_NE(f.Load(s.get(), 1.0f, 1.0f), 0) << c.what;
        EXPECT_EQ(f.m_Header, nullptr) << c.what;
        EXPECT_EQ(f.Glyph('A'), nullptr);
        EXPECT_EQ(f.GetTextWidth(u"AB"), 0);
    }
}

// ---- Widths and measuring -----------------------------------------------------------------------

TEST(FontMeasure, WidthsAndMeasureText)
{
    ssFont f;
    auto s = Stream(HandFont());
    ASSERT_EQ(f.Load(s.get()), 0);
    // Spacing 1, space width 4.
    EXPECT_EQ(f.GetTextWidth(u"AB"), 13);
    EXPECT_EQ(f.GetTextWidth(u"A B"), 18);
    // Characters without a table entry add nothing.
    EXPECT_EQ(f.GetTextWidth(u"A\u4E00\x01" u"B"), 13);

    ssDisplay d;
    struct Case { const char16_t* text; int wrapWidth; int wrap; int width; int height; };
    const Case cases[] = {
        {u"AB", 0, 0, 13, 12},
        {u"A B", 0, 0, 17, 12},                // a space adds its width, no spacing
        {u"\b", 0, 0, 16, 12},                 // four space widths
        {u"AB\x01" u"A", 0, 0, 6, 12},         // other control characters restart the line
        {u"AB\nA", 0, 0, 6, 12},               // ... without adding a line
        {u"AAA", 10, 1, 6, 24},                // wraps by character
        {u"AAA", 10, 0, 18, 12},
        {u"", 0, 0, 0, 12},
        {u"A\u4E00", 0, 0, 6, 12},
    };
    for (const Case& c : cases) {
        int w = c.wrapWidth, h = -1;
        d.MeasureText(&f, c.text, &w, &h, c.wrap);
        EXPECT_EQ(w, c.width) << Narrow(c.text);
        EXPECT_EQ(h, c.height) << Narrow(c.text);
    }
    d.m_VWidth = 320;
    d.m_VHeight = 240;
    int w = 0, h = 0;
    d.MeasureTextNorm(&f, u"AB", &w, &h);
    EXPECT_EQ(w, (13 << 16) / 320);
    EXPECT_EQ(h, (12 << 16) / 240);
}

// ---- Drawing -------------------------------------------------------------------------------------

TEST(FontDraw, GlyphPixelsAndBackground)
{
    Screen sc;
    auto f = LoadHand(sc.d.get());
    const uint16_t white = 0xFFFF, back = 0x0841;
    f->DrawText(10, 20, white, back, u"AB", 0, nullptr, 0);
    for (int y = 20; y < 32; ++y)
        for (int x = 10; x < 15; ++x)
            ASSERT_EQ(sc.At(x, y), BlendPixel565(0, white, 31)) << x << "," << y;
    EXPECT_EQ(sc.At(15, 20), 0x7BEF);     // coverage 128: half
    EXPECT_EQ(sc.At(15, 21), 0);          // nothing, no background
    EXPECT_EQ(sc.At(21, 20), 0);          // past the last glyph
    EXPECT_EQ(sc.At(9, 20), 0);

    // Background: DrawText fills where the opacity is 0 (bytes below 8),
    // DrawTextRotated only where the byte is 0.
    sc.Clear(0x1234);
    f->DrawText(10, 20, white, back, u"BC", 1, nullptr, 0);
    EXPECT_EQ(sc.At(15, 21), back);       // 'B' row 1: coverage 0
    EXPECT_EQ(sc.At(16, 25), back);       // 'C': coverage 5
    sc.Clear(0x1234);
    f->DrawTextRotated(10, 100, white, back, u"BC", 1, nullptr, 0);
    EXPECT_EQ(sc.At(11, 100), back);      // 'B' row 1 -> x + 1
    EXPECT_EQ(sc.At(15, 100 - 6 - 1), 0x1234);   // 'C' left unchanged

    // Characters outside the table draw nothing and take no room.
    sc.Clear();
    f->DrawText(10, 20, white, back, u"AB", 0, nullptr, 0);
    std::vector<uint16_t> plain(sc.d->m_BackBuffer, sc.d->m_BackBuffer + sc.W() * sc.H());
    sc.Clear();
    f->DrawText(10, 20, white, back, u"\x01" u"A\u4E00\xFFFF" u"B\x7F", 0, nullptr, 0);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), sc.d->m_BackBuffer));

    // Text running off the frame is clipped to it.
    sc.Clear();
    f->DrawText(sc.W() - 3, sc.H() - 4, white, back, u"AAAA", 1, nullptr, 0);
    f->DrawText(-100, -5, white, back, u"AAAA", 1, nullptr, 1);
    f->DrawTextRotated(sc.W() - 2, 3, white, back, u"AAAA", 1, nullptr, 0);
    EXPECT_EQ(sc.At(sc.W() - 1, sc.H() - 1), BlendPixel565(0, white, 31));
}

TEST(FontDraw, EveryRotationPlacesTheTextWhereTheLogicalScreenHasIt)
{
    Screen sc;
    auto f = LoadHand(sc.d.get());
    const int W = sc.W(), H = sc.H();
    struct Case { int rotate; int x0, y0, x1, y1; };
    // 'A' (5 x 12) at logical (0, 0).
    const Case cases[] = {
        {0, 0, 0, 4, 11},
        {1, 0, H - 5, 11, H - 1},       // starts at (0, H - 1), runs upwards
        {2, W - 5, H - 12, W - 1, H - 1},
        {3, W - 12, 0, W - 1, 4},
    };
    for (const Case& c : cases) {
        sc.Clear();
        sc.d->m_Rotate = c.rotate;
        sc.d->DrawText(f.get(), 0, 0, u"A", -1, 0xFFFF, 0, 0, 0, 0, 0, 0, nullptr, 0, 0);
        const Screen::Box b = sc.Lit();
        EXPECT_EQ(b.count, 60) << c.rotate;
        EXPECT_EQ(b.x0, c.x0) << c.rotate;
        EXPECT_EQ(b.y0, c.y0) << c.rotate;
        EXPECT_EQ(b.x1, c.x1) << c.rotate;
        EXPECT_EQ(b.y1, c.y1) << c.rotate;
    }

    // A longer text at (30, 40) turned back to the logical screen is the
    // same picture under every rotation.
    std::vector<uint16_t> logical[4];
    for (int r = 0; r < 4; ++r) {
        sc.Clear();
        sc.d->m_Rotate = r;
        sc.d->DrawText(f.get(), 30, 40, u"AB AAB", -1, 0xFFFF, 0, 0, 0, 0, 0, 0, nullptr, 0, 0);
        logical[r].assign(static_cast<size_t>(W) * H, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const ssPoint p = sc.d->RotatePoint(x, y);
                logical[r][static_cast<size_t>(y) * W + x] = sc.At(p.x, p.y);
            }
    }
    for (int r = 1; r < 4; ++r)
        EXPECT_TRUE(logical[r] == logical[0]) << r;
    sc.d->m_Rotate = 0;

    // Hidden text draws nothing.
    sc.Clear();
    sc.d->DrawText(f.get(), 5, 5, u"AB", -1, 0xFFFF, 0, 0, 1, 1, 1, 0, nullptr, 0, 0);
    EXPECT_EQ(sc.Lit().count, 0);

    // Normalised position: half the screen.
    sc.d->DrawTextNorm(f.get(), 0x8000, 0x4000, u"A", -1, 0xFFFF, 0, 0, 0, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(sc.Lit().x0, W / 2);
    EXPECT_EQ(sc.Lit().y0, H / 4);
}

TEST(FontDraw, ShadowAndItsClip)
{
    Screen sc;
    auto f = LoadHand(sc.d.get());
    const uint16_t red = 0xF800, blue = 0x001F;
    // s = 12 / 9 = 1. The shadow is drawn at (11, 21) with the clip as
    // given; the text at (10, 20) with the clip's right and bottom moved in.
    const ssRect clip = {0, 0, 14, 30};
    sc.d->DrawText(f.get(), 10, 20, u"A", -1, red, 0, blue, 0, 1, 0, 0, &clip, 0, 0);
    const uint16_t r = BlendPixel565(0, red, 31), b = BlendPixel565(0, blue, 31);
    EXPECT_EQ(sc.At(10, 20), r);
    EXPECT_EQ(sc.At(12, 25), BlendPixel565(b, red, 31));
    EXPECT_EQ(sc.At(13, 21), b);          // text clipped at 13, shadow not
    EXPECT_EQ(sc.At(12, 29), b);          // text clipped at row 29
    EXPECT_EQ(sc.At(14, 25), 0);          // both clipped at 14
    EXPECT_EQ(sc.At(11, 30), 0);
    // The caller's clip is left as it was.
    EXPECT_EQ(clip.right, 14);
    EXPECT_EQ(clip.bottom, 30);
}

TEST(FontDraw, WrappedLayout)
{
    Screen sc;
    auto f = LoadHand(sc.d.get());
    // Words are 'A' blocks 5 wide; space 4, spacing 0. Lit columns of a row
    // tell where the words went.
    auto columns = [&](int y) {
        std::string s;
        for (int x = 0; x < 60; ++x)
            s += sc.At(x, y) ? '#' : '.';
        return s;
    };
    const ssRect clip = {0, 0, 40, 100};
    // "AA AA AA" fits (0-9, 14-23, 28-37 <= 39); "AAAAAAAA" goes on line 2.
    sc.d->DrawTextWrapped(f.get(), 0, 0, u"AA AA AA AAAAAAAA", -1, 0xFFFF, 0, 0, &clip, 0, 0);
    EXPECT_EQ(columns(0), "##########....##########....##########......................");
    EXPECT_EQ(columns(12), "########################################....................");
    EXPECT_EQ(columns(24), std::string(60, '.'));

    // Centred: the line is measured to x after its last word, the space
    // after it included: "AA AA" takes 28 of a clip 40 wide -> offset 6.
    sc.Clear();
    sc.d->DrawTextWrapped(f.get(), 0, 0, u"AA AA", -1, 0xFFFF, 0, 0, &clip, 1, 0);
    EXPECT_EQ(columns(0), "......##########....##########..............................");

    // A newline ends the line; `length` limits the text; a line that would
    // pass the clip's bottom stops the layout.
    sc.Clear();
    sc.d->DrawTextWrapped(f.get(), 0, 0, u"A\nAA AA", -1, 0xFFFF, 0, 0, &clip, 0, 0);
    EXPECT_EQ(columns(0).substr(0, 10), "#####.....");
    EXPECT_EQ(columns(12).substr(0, 24), "##########....##########");
    sc.Clear();
    sc.d->DrawTextWrapped(f.get(), 0, 0, u"AA AA", 2, 0xFFFF, 0, 0, &clip, 0, 0);
    EXPECT_EQ(columns(0).substr(0, 16), "##########......");
    sc.Clear();
    const ssRect low = {0, 0, 40, 20};
    sc.d->DrawTextWrapped(f.get(), 0, 0, u"AAAAAA AAAAAA", -1, 0xFFFF, 0, 0, &low, 0, 0);
    EXPECT_EQ(sc.Lit().y1, 11);

    // Through DrawText the wrapped layout runs from the turned anchor, in
    // the direction of each rotation (the fit margins and the centring of
    // each direction: WrappedLayoutInEveryDirection).
    const ssRect lclip = {10, 10, 70, 120};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        sc.d->m_Rotate = r;
        RecordingFont rf;
        sc.d->DrawText(&rf, 10, 10, u"AA B", -1, 0xFFFF, 0, 0x001F, 0, 0, 0, 0, &lclip, 1, 0);
        ASSERT_EQ(rf.calls.size(), 2u);
        const ssPoint at = sc.d->RotatePoint(10, 10);
        EXPECT_EQ((r & 1) ? rf.calls[0].x : rf.calls[0].y, (r & 1) ? at.x : at.y);
        EXPECT_EQ(rf.calls[0].text, u"AA");
        EXPECT_EQ(rf.calls[1].text, u"B");
        EXPECT_EQ(rf.calls[0].rotated, (r & 1) != 0);
        EXPECT_EQ(rf.calls[0].mirrored, r >= 2);
    }
    sc.d->m_Rotate = 0;
}

TEST(FontResample, WidthsCarryTheirFractions)
{
    struct Case { float sx, sy; int widths[4]; int height; int space; };
    const Case cases[] = {
        {1.5f, 1.5f, {7, 9, 4, 3}, 18, 6},
        {1.25f, 1.25f, {6, 7, 4, 2}, 15, 5},
        {0.5f, 0.75f, {2, 3, 1, 1}, 9, 2},     // a carry of exactly 1.0 waits
    };
    for (const Case& c : cases) {
        ssFontS16 f(nullptr);
        auto s = Stream(HandFont());
        ASSERT_EQ(f.Load(s.get(), c.sx, c.sy), 0);
        const uint32_t chars[4] = {'A', 'B', 'C', 287};
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.Glyph(chars[i])->width, c.widths[i]) << c.sx << " glyph " << i;
            EXPECT_EQ(f.Glyph(chars[i])->x, x);
            x += c.widths[i];
        }
        EXPECT_EQ(f.m_Header->rowBytes, x);
        EXPECT_EQ(f.Height(), c.height);
        EXPECT_EQ(f.m_SpaceWidth, c.space);
        // The inside of the solid 'A' stays solid.
        EXPECT_GE(f.m_Header->strip[f.m_Header->rowBytes + 1], 250);
    }
}

// ---- The generated fonts -----------------------------------------------------------------------------

TEST(FontAssets, SixFontsInTheProgramFolder)
{
    const std::string data = CQX_TEST_DATA;
    if (!std::ifstream(data + "/UI/res.ark").good())
        GTEST_SKIP() << "no program folder built at " << data;
    Screen sc(240, data);
    sc.d->m_Rotate = 0;
    const char16_t* names[] = {u"Small Fonts6", u"Small Fonts7", u"Tahoma8",
                               u"Cornerstone8", u"Cornerstone10", u"Cornerstone12"};
    int lastHeight = 0;
    for (const char16_t* n : names) {
        // The 240 x 240 screen serves two of these by smaller fonts; ask on a
        // design of the same width so every name stands.
        sc.d->m_DesignWidth = 240;
        ssFont* f = sc.d->LoadFont(n, u"ui", u"res.ark");
        ASSERT_NE(f, nullptr) << Narrow(n);
        EXPECT_EQ(Narrow(n), f->Name());
        EXPECT_GE(f->Height(), 8);
        EXPECT_LE(f->Height(), 24);
        for (char16_t c = u'!'; c < 127; ++c)
            EXPECT_GT(f->Glyph(c)->width, 0) << Narrow(n) << " " << static_cast<char>(c);
        if (n == names[2])
            lastHeight = f->Height();
        sc.Clear();
        sc.d->DrawText(f, 2, 2, u"Quick Play 8-Ball", -1, 0xFFFF, 0, 0, 0, 1, 0, 0, nullptr, 0, 0);
        EXPECT_GT(sc.Lit().count, 50);
    }
    EXPECT_GT(lastHeight, 0);
    EXPECT_EQ(sc.d->m_FontCount, 6u);

    // Both title cards, 320 x 240 in the surface format.
    for (const char16_t* n : {u"Brontal.tga", u"Copyright.tga"}) {
        ssTexture* t = sc.d->LoadTexture(n, u"ui", u"res.ark", 0, 0, 0);
        ASSERT_NE(t, nullptr) << Narrow(n);
        EXPECT_EQ(t->m_Width, 320);
        EXPECT_EQ(t->m_Height, 240);
        EXPECT_EQ(t->m_Format, ssTexFmtSurface);
        sc.d->ReleaseTexture(t);
    }
}

TEST(FontLoad, MutatedFilesFailCleanly)
{
    std::ifstream in(std::string(CQX_TEST_FIXTURES) + "/gfx/old_form.fnt", std::ios::binary);
    const Bytes old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Bytes> good = {HandFont(), old};
    uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    Screen sc;
    for (const Bytes& file : good) {
        for (int round = 0; round < 300; ++round) {
            Bytes b = file;
            if (round % 3 == 0) {
                b.resize(next() % b.size());
            } else {
                // The size fields and glyph table, then anywhere.
                for (int n = 0; n < 3; ++n) {
                    const size_t at = round % 3 == 1 ? 128 + next() % 400 : next() % b.size();
                    if (at < b.size())
                        b[at] = static_cast<uint8_t>(next());
                }
            }
            ssFontS16 f(sc.d.get());
            auto s = Stream(b);
            const float scale = (round & 1) ? 1.0f : 1.5f;
            if (f.Load(s.get(), scale, scale) != 0) {
                EXPECT_EQ(f.m_Header, nullptr);
                continue;
            }
            // Whatever loaded draws inside its strip and the frame.
            std::u16string all;
            for (char16_t c = 1; c < 300; ++c)
                all += c;
            f.DrawText(5, 5, 0xFFFF, 0x1111, all.c_str(), 1, nullptr, 0);
            f.DrawTextRotated(5, 200, 0xFFFF, 0x1111, all.c_str(), 1, nullptr, 1);
            int w = 0, h = 0;
            sc.d->MeasureText(&f, all.c_str(), &w, &h, 0);
        }
    }
}

// Where each word of a wrapped text goes, in all four directions: the fit
// margin towards the edge the text runs to (a pixel inside the right edge;
// more than a pixel inside the left edge when mirrored; up to two pixels
// past the top or bottom edge when turned), and the centring offset: half
// of the clip less the line measured to x (or y) after its last word, the
// space after it included, rounded towards zero. Words are "AA" (10 wide)
// and "A" (5); a space is 4; glyphs are 12 high.
TEST(FontDraw, WrappedLayoutInEveryDirection)
{
    Screen sc;
    struct Case {
        const char* name;
        bool rotated, mirrored, centred;
        int x, y;
        ssRect clip;
        const char16_t* text;
        const char* places;
    };
    const Case cases[] = {
        // Along x: a word fits while x + width <= right - 1.
        {"fits at right - 1", false, false, false, 0, 0, {0, 0, 39, 100}, u"AA AA AA",
         "0,0 14,0 28,0"},
        {"passes right - 1", false, false, false, 0, 0, {0, 0, 38, 100}, u"AA AA AA",
         "0,0 14,0 0,12"},
        // Mirrored (x falls): a word fits while x - width > left + 1; lines
        // go up.
        {"mirrored, fits", false, true, false, 59, 100, {19, 0, 240, 240}, u"AA AA AA",
         "59,100 45,100 31,100"},
        {"mirrored, at left + 1", false, true, false, 59, 100, {20, 0, 240, 240}, u"AA AA AA",
         "59,100 45,100 59,88"},
        // Turned (y falls): a word fits while y - width > top - 2; lines step
        // right by the glyph height.
        {"turned, fits", true, false, false, 5, 59, {0, 22, 240, 240}, u"AA AA AA",
         "5,59 5,45 5,31"},
        {"turned, at top - 2", true, false, false, 5, 59, {0, 23, 240, 240}, u"AA AA AA",
         "5,59 5,45 17,59"},
        // Turned and mirrored (y rises): fits while y + width < bottom + 2;
        // lines step left.
        {"turned mirrored, fits", true, true, false, 100, 10, {0, 0, 240, 47}, u"AA AA AA",
         "100,10 100,24 100,38"},
        {"turned mirrored, at bottom + 2", true, true, false, 100, 10, {0, 0, 240, 46},
         u"AA AA AA", "100,10 100,24 88,10"},
        // Centring, each direction: 40 - 28 -> 6.
        {"centred", false, false, true, 0, 0, {0, 0, 40, 100}, u"AA AA", "6,0 20,0"},
        {"centred, mirrored", false, true, true, 59, 100, {20, 0, 60, 240}, u"AA AA",
         "53,100 39,100"},
        {"centred, turned", true, false, true, 5, 59, {0, 20, 240, 60}, u"AA AA",
         "5,53 5,39"},
        // 41 - (10 + 4 + 5 + 4) = 18 -> 9.
        {"centred, turned mirrored", true, true, true, 100, 10, {0, 10, 240, 51}, u"AA A",
         "100,19 100,33"},
        // A line longer than the clip: (41 - 54) / 2 = -6, towards zero.
        {"centred, too long", false, false, true, 0, 0, {0, 0, 41, 100}, u"AAAAAAAAAA", "-6,0"},
        // Each line centred by its own length.
        {"centred, two lines", false, false, true, 0, 0, {0, 0, 40, 100}, u"AA AA\nA",
         "6,0 20,0 15,12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFont f;
        if (c.rotated)
            sc.d->DrawTextWrappedRotated(&f, c.x, c.y, c.text, -1, 0xFFFF, 0, 0, &c.clip,
                                         c.centred, c.mirrored);
        else
            sc.d->DrawTextWrapped(&f, c.x, c.y, c.text, -1, 0xFFFF, 0, 0, &c.clip, c.centred,
                                  c.mirrored);
        EXPECT_EQ(f.Places(), c.places);
        for (const Call& call : f.calls) {
            EXPECT_EQ(call.rotated, c.rotated);
            EXPECT_EQ(call.mirrored, c.mirrored);
        }
    }
}

// The drop shadow is drawn s = height / 9 right of and below the text in
// logical terms, with the clip as passed; the text is then drawn with the
// physical clip's right and bottom edges moved by s: rotation 0 right - s,
// bottom - s; 1 right - s, bottom + s; 2 right + s, bottom + s; 3 right + s,
// bottom - s.
TEST(FontDraw, ShadowClipEdgesForEachRotation)
{
    Screen sc;
    const int W = sc.W(), H = sc.H();
    const ssRect logical = {10, 20, 60, 50};
    struct Case { int rotate; ssPoint text, shadow; int dRight, dBottom; };
    const Case cases[] = {
        {0, {12, 24}, {13, 25}, -1, -1},
        {1, {24, H - 13}, {25, H - 14}, -1, +1},
        {2, {W - 13, H - 25}, {W - 14, H - 26}, +1, +1},
        {3, {W - 25, 12}, {W - 26, 13}, +1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        sc.d->m_Rotate = c.rotate;
        ssRect phys;
        sc.d->RotateRectExclusive(&phys, &logical);
        for (bool given : {true, false}) {
            RecordingFont f;
            sc.d->DrawText(&f, 12, 24, u"AB", -1, 0x1234, 0, 0x0F0F, 0, 1, 0, 0,
                           given ? &logical : nullptr, 0, 0);
            const ssRect base = given ? phys : *sc.d->GetClipRect();
            ASSERT_EQ(f.calls.size(), 2u);
            const Call& shadow = f.calls[0];
            const Call& text = f.calls[1];
            EXPECT_EQ(shadow.colour, 0x0F0Fu);
            EXPECT_EQ(shadow.x, c.shadow.x);
            EXPECT_EQ(shadow.y, c.shadow.y);
            EXPECT_EQ(shadow.clipped, given);
            if (given) {
                EXPECT_EQ(shadow.clip, phys);
            }
            EXPECT_EQ(text.colour, 0x1234u);
            EXPECT_EQ(text.x, c.text.x);
            EXPECT_EQ(text.y, c.text.y);
            ASSERT_TRUE(text.clipped);
            EXPECT_EQ(text.clip, (ssRect{base.left, base.top, base.right + c.dRight,
                                         base.bottom + c.dBottom}));
            EXPECT_EQ(text.rotated, (c.rotate & 1) != 0);
            EXPECT_EQ(text.mirrored, c.rotate >= 2);
        }
    }
    sc.d->m_Rotate = 0;
}
