// Image strips and the screen utilities of the 16-bit display: frames under
// every rotation, colour key 0, the scratch arena, saved rectangles and
// render targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ssString.h"
#include "gfx/ImageFormats.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssImageStrip.h"
#include "gfx/ssMediaLoaders.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

constexpr uint16_t kBack = 0x4208;

// The strip image, 32 x 16 logical: texel (x, y) is 1 + x + 32 y as RGB565
// bits, except a few transparent ones (alpha 0).
bool Transparent(int x, int y) { return (x == 2 && y == 3) || (x == 20 && y == 9) || y == 15; }
uint16_t Texel(int x, int y) { return static_cast<uint16_t>(1 + x + 32 * y); }

std::vector<uint32_t> StripImage()
{
    std::vector<uint32_t> px(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // Channels whose top bits give back the wanted 565 value.
            const uint32_t v = Texel(x, y);
            const uint32_t r = (v >> 11) << 3, g = ((v >> 5) & 63) << 2, b = (v & 31) << 3;
            px[y * 32 + x] = (Transparent(x, y) ? 0u : 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    return px;
}

class Strips : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cqx-strip-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        std::filesystem::create_directories(m_Dir + "/UI");
        const std::vector<uint32_t> px = StripImage();
        const std::vector<uint8_t> tga = ssImageFile::EncodeTga(px.data(), 32, 16, 32, true);
        std::ofstream(m_Dir + "/UI/Icons.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(tga.data()), static_cast<long>(tga.size()));
    }
    void TearDown() override
    {
        m_Display.reset();
        ssDisplay::SetMediaLoaders(nullptr);
        plat::Uninstall();
        std::filesystem::remove_all(m_Dir);
    }
    ssDisplayS16& Open(int w, int h, int rotate)
    {
        m_Display.reset();
        plat::Uninstall();
        plat::DeviceProfile p;
        p.width = w;
        p.height = h;
        plat::Install(plat::CreateHeadlessBackend(p));
        ssInstallMediaLoaders();
        m_Display = std::make_unique<ssDisplayS16>();
        m_Display->UseGDI = true;
        WStrCopy(m_Display->m_ResourceRoot, 257, FromUtf8(m_Dir).c_str());
        m_Display->Init(nullptr, w, h, 16, nullptr);
        m_Display->m_Rotate = rotate;
        for (int i = 0; i < m_Display->m_Width * m_Display->m_Height; ++i)
            m_Display->m_BackBuffer[i] = kBack;
        return *m_Display;
    }
    uint16_t At(int x, int y) const { return m_Display->m_BackBuffer[y * m_Display->m_Width + x]; }
    std::string m_Dir;
    std::unique_ptr<ssDisplayS16> m_Display;
};

}  // namespace

TEST_F(Strips, FramesShowTheUnturnedImageUnderEveryRotation)
{
    for (int rotate = 0; rotate < 4; ++rotate) {
        ssDisplayS16& d = Open(240, 240, rotate);
        {
            ssImageStrip strip;
            ASSERT_TRUE(strip.Load(&d, u"Icons.tga", u"UI", u"res.ark", 0));
            const ssRect f0 = {0, 0, 16, 8}, f1 = {16, 8, 32, 16};
            strip.AddFrame(&f0);
            strip.AddFrame(&f1);
            EXPECT_EQ(strip.FrameCount(), 2);
            strip.DrawFrame(0, 10, 20);
            strip.DrawFrame(1, 100, 50);
            strip.DrawFrame(2, 0, 0);       // no such frame: nothing
            strip.DrawFrame(-1, 0, 0);
        }
        // Turned back to the logical screen, every rotation shows the same.
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 240; ++x) {
                uint16_t want = kBack;
                if (x >= 10 && x < 26 && y >= 20 && y < 28 && !Transparent(x - 10, y - 20))
                    want = Texel(x - 10, y - 20);
                if (x >= 100 && x < 116 && y >= 50 && y < 58 && !Transparent(x - 84, y - 42))
                    want = Texel(x - 84, y - 42);
                const ssPoint p = d.RotatePoint(x, y);
                ASSERT_EQ(At(p.x, p.y), want) << "rotation " << rotate << " at " << x << "," << y;
            }
        }
        // The strip released its image.
        EXPECT_EQ(d.m_TextureCount, 0u);
    }
}

TEST_F(Strips, QuarterTurnPlacement)
{
    ssDisplayS16& d = Open(240, 320, 1);
    ASSERT_EQ(d.m_Height, 320);
    ssImageStrip strip;
    ASSERT_TRUE(strip.Load(&d, u"Icons.tga", u"UI", u"res.ark", 0));
    const ssRect f = {0, 0, 16, 8};
    strip.AddFrame(&f);
    strip.DrawFrame(0, 10, 20);
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    for (int y = 0; y < d.m_Height; ++y)
        for (int x = 0; x < d.m_Width; ++x)
            if (At(x, y) != kBack) {
                x0 = std::min(x0, x); y0 = std::min(y0, y);
                x1 = std::max(x1, x); y1 = std::max(y1, y);
            }
    EXPECT_EQ(x0, 20);
    EXPECT_EQ(x1, 27);
    EXPECT_EQ(y0, 320 - 26);
    EXPECT_EQ(y1, 320 - 11);

    // A frame placed partly off the target is cut, not written outside.
    strip.DrawFrame(0, -8, 315);
    strip.DrawFrame(0, 310, 235);
    ssImageStrip missing;
    EXPECT_FALSE(missing.Load(&d, u"None.tga", u"UI", u"res.ark", 0));
    missing.AddFrame(&f);
    missing.DrawFrame(0, 0, 0);
}

TEST_F(Strips, ScratchArena)
{
    ssDisplayS16& d = Open(240, 320, 1);
    const uint32_t size = d.m_ScratchSize;
    ASSERT_EQ(size, 240u * 320u * 2u);
    uint8_t* start = static_cast<uint8_t*>(d.ScratchAlloc(100));
    EXPECT_EQ(start, d.m_Scratch);
    EXPECT_EQ(d.ScratchAlloc(100), start + 100);
    // Exactly what is left is refused: the start comes back, nothing used.
    EXPECT_EQ(d.ScratchAlloc(size - 200), start);
    EXPECT_EQ(d.m_ScratchUsed, 200u);
    EXPECT_EQ(d.ScratchAlloc(size - 201), start + 200);
    EXPECT_EQ(d.ScratchAlloc(0xFFFFFFFFu), start);      // no wrap-around
    d.ScratchReset();
    EXPECT_EQ(d.m_ScratchUsed, 0u);
    EXPECT_EQ(d.ScratchAlloc(8), start);
}

TEST_F(Strips, SaveAndRestoreRectangles)
{
    ssDisplayS16& d = Open(240, 320, 0);
    const int W = d.m_Width, H = d.m_Height;
    for (int i = 0; i < W * H; ++i)
        d.m_BackBuffer[i] = static_cast<uint16_t>(i * 7);
    const std::vector<uint16_t> before(d.m_BackBuffer, d.m_BackBuffer + W * H);
    const ssRect rects[] = {{10, 20, 30, 25}, {0, 0, W, H}, {-5, -5, 10, 10},
                            {W - 3, H - 3, W + 10, H + 10}, {5, 7, 9, 7}};
    for (const ssRect& r : rects) {
        std::vector<uint16_t> saved(static_cast<size_t>(W) * H);
        d.SaveRect(saved.data(), &r);
        for (int i = 0; i < W * H; ++i)
            d.m_BackBuffer[i] = 0xFFFF;
        d.RestoreRect(saved.data(), &r);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_EQ(d.m_BackBuffer[y * W + x], inside ? before[y * W + x] : 0xFFFF)
                    << r.left << "," << r.top << " at " << x << "," << y;
            }
        std::copy(before.begin(), before.end(), d.m_BackBuffer);
    }
    // Packed rows: the second row of {10, 20, 30, 25} follows the first.
    std::vector<uint16_t> packed(100);
    const ssRect r = {10, 20, 30, 25};
    d.SaveRect(packed.data(), &r);
    EXPECT_EQ(packed[20], before[21 * W + 10]);
}

TEST_F(Strips, RenderTargets)
{
    ssDisplayS16& d = Open(240, 320, 1);
    d.SetRenderTarget(2, 0, 0, 0, 0);
    EXPECT_EQ(d.m_RenderPixels, d.m_Buffer8);
    EXPECT_EQ(d.m_RenderBpp, 8);
    EXPECT_EQ(d.m_RenderPitch, 240);
    EXPECT_EQ(d.m_RenderHeight, 320);
    d.BeginDraw();
    EXPECT_EQ(d.m_RenderPixels, d.m_BackBuffer);
    EXPECT_EQ(d.m_RenderBpp, 16);

    std::vector<uint16_t> surface(32 * 10);
    d.SetRenderTarget(reinterpret_cast<uintptr_t>(surface.data()), 1, 10, 64, 16);
    EXPECT_EQ(d.m_RenderPixels, surface.data());
    EXPECT_EQ(d.m_RenderHeight, 10);
    EXPECT_EQ(d.m_RenderPitch, 64);
    EXPECT_EQ(d.m_RenderBpp, 16);
    // Saving from the caller's surface stays inside it.
    std::vector<uint16_t> saved(32 * 10);
    const ssRect all = {0, 0, 32, 10};
    d.m_RenderWidth = 32;
    d.SaveRect(saved.data(), &all);

    d.SetRenderTarget(1, 0, 0, 0, 0);
    EXPECT_EQ(d.m_RenderPixels, d.m_BackBuffer);
    EXPECT_EQ(d.m_RenderWidth, 240);
    EXPECT_EQ(d.m_RenderPitch, 480);
    EXPECT_EQ(d.m_RenderBpp, 16);
    // The override takes height, pitch and bits from the low halves.
    d.SetRenderTarget(1, 0x10001, 0x10064, 0x100C8, 0x10010);
    EXPECT_EQ(d.m_RenderHeight, 0x64);
    EXPECT_EQ(d.m_RenderPitch, 0xC8);
    EXPECT_EQ(d.m_RenderBpp, 16);
}

// A sheet of 4 x 4 cells, each one flat colour, loaded as the HUD loads its
// ball icons on a screen twice the design size: every cell is scaled alone,
// so each frame shows its own colour alone and is twice the cell's size (a
// sheet scaled whole would blend neighbours at the cells' edges and cut the
// cells off their borders).
TEST_F(Strips, CellsAreScaledAloneAndShowNothingOfTheirNeighbours)
{
    constexpr int kCell = 12;
    auto colour = [](int n) {   // channels whose top bits differ by cell
        return 0xFF000000u | uint32_t(0x20 + 0x30 * (n & 3)) << 16 | uint32_t(0x10 + 0x40 * (n >> 2)) << 8 |
               uint32_t(0xF8 - 0x08 * n);
    };
    std::vector<uint32_t> px(4 * kCell * 4 * kCell);
    for (int y = 0; y < 4 * kCell; ++y)
        for (int x = 0; x < 4 * kCell; ++x)
            px[static_cast<size_t>(y) * 4 * kCell + x] = colour((y / kCell) * 4 + x / kCell);
    const std::vector<uint8_t> tga = ssImageFile::EncodeTga(px.data(), 4 * kCell, 4 * kCell, 32, false);
    std::ofstream(m_Dir + "/UI/Cells.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), static_cast<long>(tga.size()));
    struct Case {
        int w, h, rotate;
    };
    for (const Case& c : {Case{640, 480, 0}, Case{480, 640, 1}, Case{640, 480, 2}, Case{480, 640, 3}}) {
        ssDisplayS16& d = Open(c.w, c.h, c.rotate);
        d.m_DesignWidth = 320;
        d.m_DesignHeight = 240;
        d.m_XScale = d.m_YScale = 2.0f;
        ssImageStrip strip;
        ASSERT_TRUE(strip.LoadCells(&d, u"Cells.tga", u"UI", u"res.ark", 4, 4, 1));
        ASSERT_EQ(strip.FrameCount(), 16);
        for (int n = 0; n < 16; ++n) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rotation " << c.rotate << " cell " << n);
            const ssRect* f = strip.Frame(n);
            ASSERT_NE(f, nullptr);
            // Twice the cell, short of a pixel at most by the rounding.
            EXPECT_GE(f->right - f->left, 2 * kCell - 1);
            EXPECT_LE(f->right - f->left, 2 * kCell);
            EXPECT_EQ(f->right - f->left, f->bottom - f->top);
            for (int i = 0; i < d.m_Width * d.m_Height; ++i)
                d.m_BackBuffer[i] = kBack;
            strip.DrawFrame(n, 10, 10);
            const uint32_t v = colour(n);
            const uint16_t want = static_cast<uint16_t>(((v >> 19) & 31) << 11 | ((v >> 10) & 63) << 5 | ((v >> 3) & 31));
            int own = 0, other = 0;
            for (int i = 0; i < d.m_Width * d.m_Height; ++i) {
                const uint16_t got = d.m_BackBuffer[i];
                own += got == want;
                other += got != want && got != kBack;
            }
            const int side = f->right - f->left;
            EXPECT_EQ(own, side * side);
            EXPECT_EQ(other, 0) << "pixels of another colour in the frame";
        }
    }
}
