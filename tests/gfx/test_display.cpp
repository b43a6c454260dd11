// ssDisplay: colours, rectangle and point mapping by rotation, the clip
// stack, Init and the texture and font caches (with stand-in loaders).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ssFileStream.h"
#include "base/ssString.h"
#include "gfx/ssDisplay.h"

namespace {

// A display with a frame of W x H and a rotation, without a device.
struct TestDisplay : ssDisplay {
    // Counts DeviceOpen calls, so the tests can check that Init opens the device once.
    int opened = 0;
    // Returned from DeviceOpen; the tests set it to -1 to make Init fail.
    int openResult = 0;
    int DeviceOpen(void*) override
    {
        ++opened;
        return openResult;
    }
    // Sets the frame fields directly without Init; the virtual size takes the longer side as its
    // width, so 240 x 320 gives a VWidth of 320 and a VHeight of 240.
    void Frame(int w, int h, int rotate, int bpp = 16)
    {
        m_Width = w;
        m_Height = h;
        m_Rotate = rotate;
        m_VWidth = w > h ? w : h;
        m_VHeight = w > h ? h : w;
        m_Bpp = bpp;
    }
};

TEST(DisplayColour, ConversionsAndMakeColor)
{
    EXPECT_EQ(Rgb888To565(0xFFFFFF), 0xFFFFu);
    EXPECT_EQ(Rgb888To565(0xFF0000), 0xF800u);
    EXPECT_EQ(Rgb888To565(0x00FF00), 0x07E0u);
    EXPECT_EQ(Rgb888To565(0x0000FF), 0x001Fu);
    // 444 keeps the top nibble of each channel: 0x12, 0x34, 0x56 give 1, 3, 5.
    EXPECT_EQ(Rgb888To444(0x123456), 0x135u);
    EXPECT_EQ(Rgb565To888(0xF800), 0xF80000u);
    EXPECT_EQ(Rgb565To888(0x07E0), 0x00FC00u);
    // Widening shifts each field up and leaves the low bits zero, without copying the high bits
    // into them: 0x07E0 is 63 << 2 = 0xFC, and 0xF is 0xF0.
    EXPECT_EQ(Rgb444To888(0xFFF), 0xF0F0F0u);

    TestDisplay d;
    struct Case { int bpp; uint32_t colour, pixel; };
    // At 18 bpp the pixel is 565: 0x80 gives 16 << 11 | 32 << 5 | 16 = 0x8410. At 32 bpp the
    // colour passes through, and at 8 bpp it gives 0.
    const Case cases[] = {
        {16, 0x000000, 0}, {16, 0xFFFFFF, 0xFFFF}, {18, 0x808080, 0x8410},
        {12, 0xFFFFFF, 0xFFF}, {12, 0x000000, 0}, {32, 0x123456, 0x123456}, {8, 0xFFFFFF, 0},
    };
    for (const Case& c : cases) {
        d.m_Bpp = c.bpp;
        EXPECT_EQ(d.ConvertColor(c.colour), c.pixel) << c.bpp;
    }
    d.m_Bpp = 16;
    EXPECT_EQ(d.ConvertColorBack(0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(d.MakeColor(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(d.MakeColor(0, 0, 0), 0u);
    // 0x12 >> 3 = 2 becomes 0x1000, 0x34 >> 2 = 13 becomes 0x1A0, and 0x56 >> 3 = 10 becomes 0xA,
    // for 0x11AA in all.
    EXPECT_EQ(d.MakeColor(0x12, 0x34, 0x56), 0x11AAu);
    d.m_Bpp = 12;
    EXPECT_EQ(d.MakeColor(255, 255, 255), 0xFFFu);
    EXPECT_EQ(d.ConvertColorBack(0xFFF), 0xF0F0F0u);
}

TEST(DisplayMapping, RotateRectInclusive)
{
    TestDisplay d;
    const ssRect in = {0, 0, 9, 19};
    struct Case { int w, h, rotate; ssRect out; };
    // Inclusive edges with a 320 x 240 logical view. Rotation 1 sends (x, y) to (y, 319 - x),
    // rotation 2 to (319 - x, 239 - y), and rotation 3 to (239 - y, x).
    const Case cases[] = {
        {320, 240, 0, {0, 0, 9, 19}},
        {240, 320, 1, {0, 310, 19, 319}},
        {320, 240, 2, {310, 220, 319, 239}},
        {240, 320, 3, {220, 0, 239, 9}},
    };
    for (const Case& c : cases) {
        d.Frame(c.w, c.h, c.rotate);
        ssRect out;
        d.RotateRect(&out, &in);
        EXPECT_EQ(out, c.out) << "rotation " << c.rotate;
    }
}

// Every logical pixel of a rectangle maps by RotatePoint inside the mapped
// rectangle, for both the inclusive and the exclusive forms.
TEST(DisplayMapping, RectsAgreeWithPoints)
{
    TestDisplay d;
    const ssRect logical = {3, 5, 17, 12};   // exclusive
    for (int r = 0; r < 4; ++r) {
        d.Frame((r & 1) ? 240 : 320, (r & 1) ? 320 : 240, r);
        ssRect ex;
        d.RotateRectExclusive(&ex, &logical);
        ssRect inc;
        const ssRect logicalInc = {3, 5, 16, 11};
        d.RotateRect(&inc, &logicalInc);
        // The logical rectangle is 14 x 7; odd rotations swap the two sides.
        EXPECT_EQ(ex.right - ex.left, (r & 1) ? 7 : 14);
        EXPECT_EQ(ex.bottom - ex.top, (r & 1) ? 14 : 7);
        // Both forms cover the same pixels: the inclusive right and bottom sit one below the
        // exclusive ones.
        EXPECT_EQ(inc.left, ex.left);
        EXPECT_EQ(inc.top, ex.top);
        EXPECT_EQ(inc.right, ex.right - 1);
        EXPECT_EQ(inc.bottom, ex.bottom - 1);
        for (int y = logical.top; y < logical.bottom; ++y)
            for (int x = logical.left; x < logical.right; ++x) {
                ssPoint p = d.RotatePoint(x, y);
                ASSERT_TRUE(p.x >= ex.left && p.x < ex.right && p.y >= ex.top && p.y < ex.bottom)
                    << "rotation " << r << " point " << x << "," << y;
            }
    }
    d.Frame(240, 320, 1);
    EXPECT_EQ(d.RotatePoint(0, 0), (ssPoint{0, 319}));
    EXPECT_EQ(d.RotatePoint(319, 239), (ssPoint{239, 0}));
}

TEST(DisplayMapping, NormRectToPixels)
{
    TestDisplay d;
    d.Frame(320, 240, 0);
    ssRect out;
    // Unrotated: right and bottom from the truncated size.
    const ssRect a = {0x4000, 0x8000, 0xC000, 0x10000};
    // With mode 0, the edges are truncated products of the 16.16 fractions and the frame size, and
    // the width and height are scaled separately, not the right and bottom edges: 0x8000 * 320 >>
    // 16 = 160 wide, so the right edge is 80 + 160 = 240.
    d.NormRectToPixels(&out, &a, 0);
    EXPECT_EQ(out, (ssRect{80, 120, 240, 240}));
    const ssRect odd = {0x1111, 0x2222, 0x5555, 0x7777};
    d.NormRectToPixels(&out, &odd, 0);
    // left 0x1111*320>>16 = 21, width (0x4444*320)>>16 = 85; top
    // 0x2222*240>>16 = 31, height (0x5555*240)>>16 = 79 (all truncated).
    EXPECT_EQ(out, (ssRect{21, 31, 21 + 85, 31 + 79}));

    // Rotated: rounded edges; a quarter turn gives the physical frame.
    const ssRect whole = {0, 0, 0x10000, 0x10000};
    // With mode 1, the result is in physical pixels, so a whole logical screen at an odd rotation
    // is 240 x 320.
    const ssRect expect[4] = {{0, 0, 320, 240}, {0, 0, 240, 320}, {0, 0, 320, 240},
                              {0, 0, 240, 320}};
    for (int r = 0; r < 4; ++r) {
        d.Frame((r & 1) ? 240 : 320, (r & 1) ? 320 : 240, r);
        d.NormRectToPixels(&out, &whole, 1);
        EXPECT_EQ(out, expect[r]) << "rotation " << r;
    }
    // The left quarter of the logical screen at rotation 1 is the bottom
    // quarter of the physical frame.
    d.Frame(240, 320, 1);
    // Logical x 0..80 maps by 319 - x to physical rows 240..319, spanning the full physical width.
    const ssRect leftQuarter = {0, 0, 0x4000, 0x10000};
    d.NormRectToPixels(&out, &leftQuarter, 1);
    EXPECT_EQ(out, (ssRect{0, 240, 240, 320}));
}

TEST(DisplayClipStack, PushPopAndWrap)
{
    TestDisplay d;
    d.Init(nullptr, 320, 240, 16, nullptr);
    EXPECT_EQ(*d.GetClipRect(), (ssRect{0, 0, 320, 240}));
    // The clip edges are also kept as 16.16 values.
    EXPECT_EQ(d.m_ClipRight, 320 << 16);

    const ssRect r = {10, 20, 30, 40};
    d.PushClipRect(&r);
    EXPECT_EQ(d.m_ClipIndex, 1);
    EXPECT_EQ(*d.GetClipRect(), r);
    EXPECT_EQ(d.m_ClipLeft, 10 << 16);
    EXPECT_EQ(d.m_ClipBottom, 40 << 16);
    d.PopClipRect();
    EXPECT_EQ(d.m_ClipIndex, 0);
    EXPECT_EQ(d.m_ClipRight, 320 << 16);
    // Popping at the bottom entry leaves the index at 0.
    d.PopClipRect();   // stays at the first entry
    EXPECT_EQ(d.m_ClipIndex, 0);
    EXPECT_EQ(*d.GetClipRect(), (ssRect{0, 0, 320, 240}));

    // Seventeen pushes: the sixteenth wraps to entry 0, the seventeenth
    // overwrites entry 1.
    for (int i = 1; i <= 17; ++i) {
        const ssRect p = {i, i, 100 + i, 100 + i};
        d.PushClipRect(&p);
    }
    EXPECT_EQ(d.m_ClipIndex, 1);
    EXPECT_EQ(d.GetClipRect()->left, 17);
    // The stack holds 16 entries: push 16 wraps the index to 0, and push 17 moves it to 1.
    EXPECT_EQ(d.m_ClipStack[0].left, 16);
    d.PopClipRect();
    EXPECT_EQ(d.GetClipRect()->left, 16);

    // A rectangle far off the frame saturates the 16.16 limits.
    const ssRect huge = {-100000, 0, 100000, 10};
    // -100000 << 16 does not fit in 32 bits, so the edges clamp to the extreme whole 16.16 values,
    // -32768 and 32767.
    d.PushClipRect(&huge);
    EXPECT_EQ(d.m_ClipLeft, INT32_MIN);
    EXPECT_EQ(d.m_ClipRight, 0x7FFF0000);
    EXPECT_EQ(d.m_ClipBottom, 10 << 16);
}

TEST(DisplayClipStack, RotatedClipIsExclusiveAndInsideTheFrame)
{
    TestDisplay d;
    d.Init(nullptr, 240, 320, 16, nullptr);
    d.Frame(240, 320, 1);
    const ssRect whole = {0, 0, 320, 240};
    d.PushClipRect(&whole);
    // The logical full view at rotation 1 is stored as the physical exclusive rectangle.
    EXPECT_EQ(*d.GetClipRect(), (ssRect{0, 0, 240, 320}));
}

TEST(DisplayInit, SizesAndDevice)
{
    TestDisplay d;
    EXPECT_EQ(d.m_UiUnit, 4u);
    EXPECT_EQ(d.m_DefaultTextureFormat, 7);
    EXPECT_EQ(d.m_ClipVolume.xMin, -0x10000);
    EXPECT_EQ(d.m_ClipVolume.zMin, 0);
    EXPECT_EQ(d.m_ClipVolume.zMax, 0x10000);
    EXPECT_FALSE(d.m_TransformsValid);
    // Only the low 16 bits of the width are used, so 0x10000 + 320 gives 320.
    EXPECT_EQ(d.Init(nullptr, 0x10000 + 320, 240, 16, nullptr), 0);
    EXPECT_EQ(d.opened, 1);
    EXPECT_EQ(d.m_Width, 320);   // low 16 bits
    EXPECT_EQ(d.m_VWidth, 320);
    EXPECT_EQ(d.m_VHeight, 240);
    EXPECT_EQ(d.m_ViewMap.halfWidth, 160);
    EXPECT_EQ(d.m_ViewMap.halfHeightFx, 120 << 16);
    // Row bytes are width times bytes per pixel: 320 * 2 here, and 320 * 4 at 32 bpp.
    EXPECT_EQ(d.m_FrameRowBytes, 640);
    EXPECT_NE(d.m_Archive, nullptr);

    TestDisplay d32;
    d32.Init(nullptr, 320, 240, 32, nullptr);
    EXPECT_EQ(d32.m_FrameRowBytes, 1280);
    // The default texture format follows the depth: 7 from the constructor, 6 after a 32 bpp Init.
    EXPECT_EQ(d32.m_DefaultTextureFormat, 6);

    TestDisplay failing;
    failing.openResult = -1;
    // Init returns the device's open result.
    EXPECT_EQ(failing.Init(nullptr, 320, 240, 16, nullptr), -1);
}

// ---- Caches with stand-in loaders -------------------------------------------------

struct FakeTex {
    // The initial values mark calls that never happened: rotated stays -1 and resampled stays zero
    // unless RotateTex or ResampleTex runs.
    int format = 0;
    int rotated = -1;
    int resampled[4] = {0, 0, 0, 0};
};
struct FakeFont {
    std::string name;
    float xScale = 0, yScale = 0;
};
// Counts of live fakes, so the tests can check that every created texture or font gets deleted;
// SetUp resets them.
int g_TexAlive = 0, g_FontAlive = 0;
uint32_t g_LoadResult = 0;

ssTexture* NewTex(ssDisplay*, int)
{
    ++g_TexAlive;
    // The fake is handed to the display as an ssTexture* and cast back to FakeTex in each texture
    // loader below.
    return reinterpret_cast<ssTexture*>(new FakeTex);
}
uint32_t LoadTex(ssTexture* t, ssFileStream*, int format)
{
    reinterpret_cast<FakeTex*>(t)->format = format;
    return g_LoadResult;
}
void RotateTex(ssTexture* t, int r) { reinterpret_cast<FakeTex*>(t)->rotated = r; }
void ResampleTex(ssTexture* t, int a, int b, int c, int e)
{
    int* r = reinterpret_cast<FakeTex*>(t)->resampled;
    r[0] = a; r[1] = b; r[2] = c; r[3] = e;
}
void DeleteTex(ssTexture* t)
{
    --g_TexAlive;
    delete reinterpret_cast<FakeTex*>(t);
}
ssFont* NewFont(ssDisplay*, int)
{
    ++g_FontAlive;
    return reinterpret_cast<ssFont*>(new FakeFont);
}
// Records the scales it was given and takes the font's name from the file's first line.
bool LoadFontFile(ssFont* f, ssFileStream* s, float xs, float ys)
{
    reinterpret_cast<FakeFont*>(f)->xScale = xs;
    reinterpret_cast<FakeFont*>(f)->yScale = ys;
    // The header name is the file's first line.
    char buf[64] = {};
    // At most 63 bytes are read, so "tahoma8\n" gives the name "tahoma8"; an empty file reports
    // failure.
    uint32_t n = s->Read(buf, sizeof buf - 1);
    std::string text(buf, n);
    reinterpret_cast<FakeFont*>(f)->name = text.substr(0, text.find('\n'));
    return n > 0;
}
const char* FontName(const ssFont* f) { return reinterpret_cast<const FakeFont*>(f)->name.c_str(); }
void DeleteFont(ssFont* f)
{
    --g_FontAlive;
    delete reinterpret_cast<FakeFont*>(f);
}
// Aggregate initialisation fills ssMediaLoaders' members in declaration order, so the functions
// must be listed in that order.
const ssMediaLoaders kLoaders = {NewTex, LoadTex, RotateTex, ResampleTex, DeleteTex,
                                 NewFont, LoadFontFile, FontName, DeleteFont};

class DisplayCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so pattern then holds the created folder's name.
        char pattern[] = "/tmp/cqx-gfx-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        std::filesystem::create_directories(m_Dir + "/UI");
        Write("UI/Ball.tga", "image");
        Write("UI/Tahoma8.fnt", "tahoma8\n");
        Write("UI/Small Fonts7.fnt", "small fonts7\n");
        // Its header name differs from its file name, which the font test relies on.
        Write("UI/Odd.fnt", "other name\n");
        // The loaders are set through a static call; TearDown sets them back to null after each
        // test.
        ssDisplay::SetMediaLoaders(&kLoaders);
        g_TexAlive = g_FontAlive = 0;
        g_LoadResult = 0;
    }
    void TearDown() override
    {
        ssDisplay::SetMediaLoaders(nullptr);
        std::filesystem::remove_all(m_Dir);
    }
    void Write(const std::string& rel, const std::string& text)
    {
        std::ofstream(m_Dir + "/" + rel) << text;
    }
    // Points the display's resource root at the temporary folder before Init.
    void Open(TestDisplay& d, int w = 320, int h = 240)
    {
        std::u16string root = FromUtf8(m_Dir);
        WStrCopy(d.m_ResourceRoot, 257, root.c_str());
        d.Init(nullptr, w, h, 16, nullptr);
    }
    std::string m_Dir;
};

TEST_F(DisplayCache, TextureSharedByKeyIgnoringCase)
{
    {
        TestDisplay d;
        Open(d);
        ssTexture* a = d.LoadTexture(u"Ball.tga", u"UI", u"res.ark", 0, 0, 0);
        ASSERT_NE(a, nullptr);
        // A requested format of 0 gets the display's default, 7 at 16 bpp.
        EXPECT_EQ(reinterpret_cast<FakeTex*>(a)->format, 7);   // default format
        // Case is ignored in the name, the folder and the archive; the cached texture is returned
        // even though format 6 is asked for.
        ssTexture* b = d.LoadTexture(u"BALL.TGA", u"ui", u"RES.ARK", 6, 0, 0);
        EXPECT_EQ(a, b);
        EXPECT_EQ(d.m_TextureCount, 1u);
        // ReleaseTexture returns the references left; at 0 the entry leaves the cache and the
        // texture is deleted.
        EXPECT_EQ(d.ReleaseTexture(a), 1);
        EXPECT_EQ(d.m_TextureCount, 1u);
        EXPECT_EQ(d.ReleaseTexture(a), 0);
        EXPECT_EQ(d.m_TextureCount, 0u);
        EXPECT_EQ(g_TexAlive, 0);
        // Once the texture is gone, releasing it again finds nothing and deletes nothing twice
        // (g_TexAlive stays 0).
        EXPECT_EQ(d.ReleaseTexture(a), 0);   // empty cache: nothing
        EXPECT_EQ(d.ReleaseTexture(nullptr), 0);

        // Missing file: 0x80000005, nothing cached, nothing leaked.
        EXPECT_EQ(d.LoadTexture(u"None.tga", u"UI", u"res.ark", 0, 0, 0), nullptr);
        EXPECT_EQ(d.m_LastTextureResult, 0x80000005u);
        EXPECT_EQ(g_TexAlive, 0);

        // Undecodable image: the loader's result, nothing cached.
        g_LoadResult = 0x80000002u;
        EXPECT_EQ(d.LoadTexture(u"Ball.tga", u"UI", u"res.ark", 0, 0, 0), nullptr);
        EXPECT_EQ(d.m_LastTextureResult, 0x80000002u);
        EXPECT_EQ(g_TexAlive, 0);
        // A stored form taken unchanged is a success.
        g_LoadResult = 0x80000000u;
        // 0x80000000 counts as a success even with its high bit set.
        ssTexture* c = d.LoadTexture(u"Ball.tga", u"UI", u"res.ark", 0, 0, 0);
        EXPECT_NE(c, nullptr);
        EXPECT_EQ(g_TexAlive, 1);
    }
    // The display deletes what is still cached.
    EXPECT_EQ(g_TexAlive, 0);
}

// Rotation 1 with both rotation flags set and a scale of 2.
TEST_F(DisplayCache, TextureRotateAndRescale)
{
    TestDisplay d;
    Open(d, 480, 640);
    d.m_Rotate = 1;
    d.m_XScale = d.m_YScale = 2.0f;
    ssTexture* t = d.LoadTexture(u"Ball.tga", u"UI", u"res.ark", 0, 1, 1);
    ASSERT_NE(t, nullptr);
    FakeTex* f = reinterpret_cast<FakeTex*>(t);
    EXPECT_EQ(f->rotated, 1);
    // Turned pixels: the design size is taken as (height, width).
    EXPECT_EQ(f->resampled[0], 240);
    // The target, 480 x 640, is the turned design size times the scale of 2.
    EXPECT_EQ(f->resampled[1], 320);
    EXPECT_EQ(f->resampled[2], 480);
    EXPECT_EQ(f->resampled[3], 640);
    d.ReleaseTexture(t);

    d.m_XScale = d.m_YScale = 1.0f;
    t = d.LoadTexture(u"Ball.tga", u"UI", u"res.ark", 0, 0, 1);
    // With a scale of 1 and no rotation flag, neither ResampleTex nor RotateTex is called.
    EXPECT_EQ(reinterpret_cast<FakeTex*>(t)->resampled[0], 0);
    EXPECT_EQ(reinterpret_cast<FakeTex*>(t)->rotated, -1);
}

TEST_F(DisplayCache, FontsByHeaderNameAndFallback)
{
    TestDisplay d;
    Open(d);
    EXPECT_EQ(d.GetDefaultFont(), nullptr);
    // Missing with an empty cache: null, the new font not leaked.
    EXPECT_EQ(d.LoadFont(u"Missing", u"UI", u"res.ark"), nullptr);
    EXPECT_EQ(g_FontAlive, 0);

    ssFont* t = d.LoadFont(u"TAHOMA8", u"UI", u"res.ark");
    ASSERT_NE(t, nullptr);
    // Fonts are cached by name, ignoring case.
    EXPECT_EQ(d.LoadFont(u"tahoma8", u"ui", u"res.ark"), t);
    // Missing with a cache: the first cached font, one more reference.
    EXPECT_EQ(d.LoadFont(u"Missing", u"UI", u"res.ark"), t);
    EXPECT_EQ(g_FontAlive, 1);
    EXPECT_EQ(d.GetDefaultFont(), t);
    EXPECT_EQ(d.ReleaseFont(t), 3);

    // A header name that differs from the file name loads again.
    ssFont* o1 = d.LoadFont(u"Odd", u"UI", u"res.ark");
    ssFont* o2 = d.LoadFont(u"Odd", u"UI", u"res.ark");
    // A lookup by "Odd" misses the cached entry named "other name", so each call adds an entry;
    // the count of 3 is tahoma8 plus both of these.
    EXPECT_NE(o1, o2);
    EXPECT_EQ(d.m_FontCount, 3u);
    EXPECT_EQ(d.ReleaseFont(o1), 0);
    EXPECT_EQ(d.m_FontCount, 2u);
    // Removing o1 from index 1 moves o2 down from index 2.
    EXPECT_EQ(d.m_Fonts[1].font, o2);   // order kept
}

TEST_F(DisplayCache, SquareScreenSubstitutesFonts)
{
    TestDisplay d;
    Open(d, 240, 240);
    d.m_XScale = d.m_YScale = 0.75f;
    ssFont* f = d.LoadFont(u"Tahoma8", u"UI", u"res.ark");
    ASSERT_NE(f, nullptr);
    // On a 240 x 240 screen, Tahoma8 is loaded from Small Fonts7 at a scale of 1 rather than 0.75,
    // and a second request for the same name finds it in the cache.
    EXPECT_EQ(reinterpret_cast<FakeFont*>(f)->name, "small fonts7");
    EXPECT_EQ(reinterpret_cast<FakeFont*>(f)->xScale, 1.0f);   // unscaled
    EXPECT_EQ(d.LoadFont(u"TAHOMA8", u"UI", u"res.ark"), f);
    EXPECT_EQ(d.m_FontCount, 1u);

    // Elsewhere the name stands and the display's scale applies.
    TestDisplay wide;
    Open(wide);
    wide.m_XScale = wide.m_YScale = 0.75f;
    ssFont* g = wide.LoadFont(u"Tahoma8", u"UI", u"res.ark");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(reinterpret_cast<FakeFont*>(g)->name, "tahoma8");
    EXPECT_EQ(reinterpret_cast<FakeFont*>(g)->xScale, 0.75f);
}

TEST(DisplayCacheNoLoaders, LoadsFailCleanly)
{
    // With no loaders, a texture load fails with the same result as a missing file, and both font
    // calls give null.
    ssDisplay::SetMediaLoaders(nullptr);
    TestDisplay d;
    d.Init(nullptr, 320, 240, 16, nullptr);
    EXPECT_EQ(d.LoadTexture(u"x.tga", u"UI", u"res.ark", 0, 0, 0), nullptr);
    EXPECT_EQ(d.m_LastTextureResult, 0x80000005u);
    EXPECT_EQ(d.LoadFont(u"Tahoma8", u"UI", u"res.ark"), nullptr);
    EXPECT_EQ(d.CreateFont(), nullptr);
}

}  // namespace
