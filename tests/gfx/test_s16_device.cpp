// The 16-bit display device on the headless platform: mode probing, opening
// on each device profile, the three ways of presenting a frame, and the 2-D
// fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "tests/gfx/ShownPicture.h"

namespace {

enum class Mode { None, Probe, GDI, GAPI, RAW };

plat::DeviceProfile Profile(int w, int h, int bpp = 16, bool raw = false)
{
    plat::DeviceProfile p;
    p.width = w;
    p.height = h;
    p.bpp = bpp;
    p.rawFrameBuffer = raw;
    return p;
}

// A display opened on a headless device, as start-up does it: the screen's
// short and long sides, then the landscape screen's lowering of the
// rotated-frame flag.
struct Device {
    std::unique_ptr<ssDisplayS16> d;
    int openResult = 0;

    Device(const plat::DeviceProfile& profile, Mode mode, int rotate = 0, bool appStep = true)
    {
        plat::Install(plat::CreateHeadlessBackend(profile));
        d = std::make_unique<ssDisplayS16>();
        switch (mode) {
        case Mode::Probe: d->ProbeMode(nullptr); break;
        case Mode::GDI: d->UseGDI = true; break;
        case Mode::GAPI: d->UseGAPI = true; break;
        case Mode::RAW: d->UseRAW = true; break;
        case Mode::None: break;
        }
        d->m_Rotate = rotate;
        const int shortSide = std::min(profile.width, profile.height);
        const int longSide = std::max(profile.width, profile.height);
        openResult = d->Init(nullptr, shortSide, longSide, 16, nullptr);
        if (appStep && profile.width > profile.height)
            d->m_RotatedFrame -= 1;
    }
    ~Device()
    {
        d.reset();
        plat::Uninstall();
    }
    uint16_t* Back() const { return d->m_BackBuffer; }
    size_t Pixels() const { return static_cast<size_t>(d->m_Width) * d->m_Height; }
    uint16_t& At(int x, int y) const { return d->m_BackBuffer[y * d->m_Width + x]; }
};

int CountNot(const uint16_t* p, size_t n, uint16_t value)
{
    int c = 0;
    for (size_t i = 0; i < n; ++i)
        c += p[i] != value;
    return c;
}

}  // namespace

// ---- Probe and open -------------------------------------------------------------

struct OpenCase {
    const char* name;
    plat::DeviceProfile profile;
    Mode mode;
    bool gdi, gapi, raw;            // chosen mode
    int width, height, vwidth, vheight, rotate, rotatedFrame, bpp;
};

TEST(S16Device, OpensEachProfile)
{
    const OpenCase cases[] = {
        // Portrait QVGA, Game API, positive row step.
        {"240x320 gapi", Profile(240, 320), Mode::Probe, false, true, false, 240, 320, 320, 240, 0, 0, 16},
        // Landscape QVGA: the frame is reported turned, with a negative row
        // step; the sides swap and bit 0 of the rotation flips.
        {"320x240 gapi", Profile(320, 240), Mode::Probe, false, true, false, 320, 240, 320, 240, 1, 1, 16},
        // A square screen and any side above 320 fall back to GDI.
        {"240x240 gdi", Profile(240, 240), Mode::Probe, true, false, false, 240, 240, 240, 240, 0, 0, 16},
        {"480x640 gdi", Profile(480, 640), Mode::Probe, true, false, false, 480, 640, 640, 480, 0, 0, 16},
        // A raw frame buffer wins the probe.
        {"480x640 raw", Profile(480, 640, 16, true), Mode::Probe, false, false, true, 480, 640, 640, 480, 0, 0, 16},
        {"320x240 raw", Profile(320, 240, 16, true), Mode::Probe, false, false, true, 320, 240, 320, 240, 1, 1, 16},
        // 12-bit Game API screen.
        {"240x320x12", Profile(240, 320, 12), Mode::Probe, false, true, false, 240, 320, 320, 240, 0, 0, 12},
        // RAW chosen by preference on a device without one falls back to GDI.
        {"raw fallback", Profile(240, 320), Mode::RAW, true, false, false, 240, 320, 320, 240, 0, 0, 16},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Device dev(c.profile, c.mode, 0, false);
        ssDisplayS16& d = *dev.d;
        EXPECT_EQ(dev.openResult, 0);
        EXPECT_EQ(d.UseGDI, c.gdi);
        EXPECT_EQ(d.UseGAPI, c.gapi);
        EXPECT_EQ(d.UseRAW, c.raw);
        EXPECT_EQ(d.m_Width, c.width);
        EXPECT_EQ(d.m_Height, c.height);
        EXPECT_EQ(d.m_VWidth, c.vwidth);
        EXPECT_EQ(d.m_VHeight, c.vheight);
        EXPECT_EQ(d.m_Rotate, c.rotate);
        EXPECT_EQ(d.m_RotatedFrame, c.rotatedFrame);
        EXPECT_EQ(d.m_Bpp, c.bpp);
        // Everything sized by the real frame.
        EXPECT_NE(d.m_BackBuffer, nullptr);
        EXPECT_EQ(d.m_RenderPixels, d.m_BackBuffer);
        EXPECT_EQ(d.m_RenderWidth, c.width);
        EXPECT_EQ(d.m_RenderHeight, c.height);
        EXPECT_EQ(d.m_RenderPitch, c.width * 2);
        EXPECT_EQ(d.m_ScratchSize, static_cast<uint32_t>(c.width * c.height * 2));
        EXPECT_EQ(d.m_Viewport, (ssRect{0, 0, c.width, c.height}));
        EXPECT_EQ(d.m_ViewMap.halfWidth, c.width / 2);
        EXPECT_EQ(d.m_ViewMap.halfHeightFx, (c.height / 2) << 16);
        EXPECT_EQ(d.m_ClipRight, c.width << 16);
        EXPECT_EQ(d.m_ClipBottom, c.height << 16);
        EXPECT_EQ(*d.GetClipRect(), (ssRect{0, 0, c.width, c.height}));
        EXPECT_EQ(d.m_FrameRowBytes % 2, 0);
        // Screen copy filled with 0xA5, 8-bit buffer zeroed.
        EXPECT_EQ(d.m_ScreenCopy[0], 0xA5A5);
        EXPECT_EQ(d.m_Buffer8[dev.Pixels() - 1], 0);
        // Every frame is drawn whole by a full clear and fill.
        d.Clear();
        EXPECT_EQ(CountNot(dev.Back(), dev.Pixels(), 0), 0);
    }
}

TEST(S16Device, FailedOpenIsReported)
{
    // A device whose Game API frame is unusable cannot open: Init passes the
    // failure on and nothing can be drawn into a missing frame.
    Device dev(Profile(0, 0), Mode::GAPI);
    EXPECT_NE(dev.openResult, 0);
    EXPECT_EQ(dev.d->m_BackBuffer, nullptr);
    dev.d->BeginDraw();
    const ssRect r = {0, 0, 10, 10};
    dev.d->FillRect(&r, 1, 0xFFFF);
    dev.d->Flip();
    dev.d->EndDraw();
}

TEST(S16Device, BuffersFollowTheFrameTheDeviceReports)
{
    // The screen metrics handed to Init are smaller than the Game API frame:
    // everything is sized by the frame, and a full-frame fill and present
    // stay inside the buffers (checked by the sanitizer build).
    plat::Install(plat::CreateHeadlessBackend(Profile(240, 320)));
    {
        ssDisplayS16 d;
        d.UseGAPI = true;
        ASSERT_EQ(d.Init(nullptr, 100, 100, 16, nullptr), 0);
        EXPECT_EQ(d.m_Width, 240);
        EXPECT_EQ(d.m_Height, 320);
        d.BeginDraw();
        const ssRect all = {0, 0, 320, 240};  // logical, at rotation 0 cut to the frame
        d.FillRect(&all, 1, 0x0001);
        const ssRect phys = {0, 0, 240, 320};
        d.FillSolid(d.m_BackBuffer, &phys, 0x0002, d.m_RenderPitch);
        d.m_FullCopy = 1;
        d.Flip();
        d.EndDraw();
        EXPECT_EQ(CountNot(plat::Get().Frame(), 240 * 320, 0x0002), 0);
    }
    plat::Uninstall();
}

TEST(S16Device, CloseAndReopen)
{
    Device dev(Profile(240, 320), Mode::GAPI);
    EXPECT_EQ(dev.d->DeviceClose(), 0);
    EXPECT_EQ(dev.d->m_BackBuffer, nullptr);
    EXPECT_EQ(dev.d->m_RenderPixels, nullptr);
    EXPECT_EQ(dev.d->DeviceClose(), 0);
    dev.d->m_Rotate = 0;
    EXPECT_EQ(dev.d->DeviceOpen(nullptr), 0);
    EXPECT_NE(dev.d->m_BackBuffer, nullptr);
}

// ---- Presenting -------------------------------------------------------------------

TEST(S16Device, GapiFlipWritesExactlyTheChangedWords)
{
    Device dev(Profile(240, 320), Mode::GAPI);
    ssDisplayS16& d = *dev.d;
    uint16_t* frame = plat::Get().Frame();
    const size_t n = dev.Pixels();
    for (size_t i = 0; i < n; ++i)
        dev.Back()[i] = static_cast<uint16_t>(i * 7 + 1);

    // A forced full copy writes the whole frame and the screen copy.
    d.m_FullCopy = 1;
    d.BeginDraw();
    ASSERT_EQ(d.FrontBuffer, frame);
    d.Flip();
    d.EndDraw();
    EXPECT_EQ(d.m_FullCopy, 0);
    EXPECT_EQ(std::memcmp(frame, dev.Back(), n * 2), 0);
    EXPECT_EQ(std::memcmp(d.m_ScreenCopy, dev.Back(), n * 2), 0);

    // Change a few pixels, then mark every frame pixel so that writes show.
    const int changed[][2] = {{0, 0}, {1, 0}, {239, 319}, {100, 50}, {101, 51}, {7, 200}};
    for (const auto& c : changed)
        dev.At(c[0], c[1]) ^= 0x5555;
    for (size_t i = 0; i < n; ++i)
        frame[i] = 0xDEAD;
    d.BeginDraw();
    d.Flip();
    // Exactly the words (pixel pairs) holding a change were written.
    std::vector<bool> word(n / 2, false);
    for (const auto& c : changed)
        word[(c[1] * 240 + c[0]) / 2] = true;
    int written = 0;
    for (size_t w = 0; w < n / 2; ++w) {
        const bool hit = frame[2 * w] != 0xDEAD || frame[2 * w + 1] != 0xDEAD;
        EXPECT_EQ(hit, word[w]) << "word " << w;
        if (hit) {
            ++written;
            EXPECT_EQ(frame[2 * w], dev.Back()[2 * w]);
            EXPECT_EQ(frame[2 * w + 1], dev.Back()[2 * w + 1]);
        }
    }
    EXPECT_EQ(written, 5);  // (0,0) and (1,0) share a word
    // Nothing changed since: the next flip writes nothing.
    for (size_t i = 0; i < n; ++i)
        frame[i] = 0xDEAD;
    d.Flip();
    EXPECT_EQ(CountNot(frame, n, 0xDEAD), 0);
    d.EndDraw();
}

TEST(S16Device, GapiCopyAndClear)
{
    Device dev(Profile(320, 240), Mode::GAPI);
    ssDisplayS16& d = *dev.d;
    ASSERT_EQ(d.m_RotatedFrame, 0);  // lowered by the start-up step
    const size_t n = dev.Pixels();
    // (Values the screen copy's 0xA5A5 cannot match.)
    for (size_t i = 0; i < n; ++i)
        dev.Back()[i] = static_cast<uint16_t>(i % 1000 + 1);
    d.m_CopyAndClear = 1;
    d.BeginDraw();
    d.Flip();
    d.EndDraw();
    EXPECT_EQ(CountNot(dev.Back(), n, 0), 0);
    const uint16_t* frame = plat::Get().Frame();
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(frame[i], static_cast<uint16_t>(i % 1000 + 1)) << i;
    // A cleared frame presented again turns every pixel black.
    d.BeginDraw();
    d.Flip();
    d.EndDraw();
    EXPECT_EQ(CountNot(frame, n, 0), 0);
}

TEST(S16Device, NullFrontBufferPresentsNothing)
{
    // Suspended Game API: no frame pointer. It is never moved (even with the
    // rotated-frame flag still at 1) and the flip writes nothing.
    Device dev(Profile(320, 240), Mode::GAPI, 0, false);
    ssDisplayS16& d = *dev.d;
    ASSERT_EQ(d.m_RotatedFrame, 1);
    plat::Get().GXSuspend();
    uint16_t* frame = plat::Get().Frame();
    std::fill_n(frame, dev.Pixels(), 0x1234);
    std::fill_n(dev.Back(), dev.Pixels(), 0xFFFF);
    d.m_FullCopy = 1;
    d.BeginDraw();
    EXPECT_EQ(d.FrontBuffer, nullptr);
    d.Flip();
    d.EndDraw();
    EXPECT_EQ(CountNot(frame, dev.Pixels(), 0x1234), 0);
    EXPECT_EQ(d.m_FullCopy, 1);  // still owed to the next real present
    plat::Get().GXResume();
}

TEST(S16Device, RotatedFrameMovesTheFrontBufferBack)
{
    Device dev(Profile(320, 240), Mode::GAPI, 0, false);
    ssDisplayS16& d = *dev.d;
    d.BeginDraw();
    const uintptr_t frame = reinterpret_cast<uintptr_t>(plat::Get().Frame());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.FrontBuffer), frame - (320 * 2 - 2));
    d.EndDraw();
    d.m_RotatedFrame = 0;
}

TEST(S16Device, RawAndGdiFlipCopyTheFrame)
{
    for (Mode mode : {Mode::RAW, Mode::GDI}) {
        Device dev(Profile(240, 320, 16, mode == Mode::RAW), mode);
        ssDisplayS16& d = *dev.d;
        ASSERT_TRUE(mode == Mode::RAW ? d.UseRAW : d.UseGDI);
        d.BeginDraw();
        for (size_t i = 0; i < dev.Pixels(); ++i)
            dev.Back()[i] = static_cast<uint16_t>(i * 3 + 5);
        d.Flip();
        d.EndDraw();
        EXPECT_EQ(std::memcmp(plat::Get().Frame(), dev.Back(), dev.Pixels() * 2), 0);
    }
}

TEST(S16Device, PresentedPictureIsUpright)
{
    // Default device: a portrait frame drawn with rotation 1; the picture
    // the player sees has the logical top-left where the game drew it.
    Device dev(Profile(240, 320), Mode::GAPI, 1);
    ssDisplayS16& d = *dev.d;
    d.BeginDraw();
    d.Clear();
    const ssRect r = {0, 0, 10, 5};  // logical
    d.FillRect(&r, 1, 0xF800);
    d.m_FullCopy = 1;
    d.Flip();
    d.EndDraw();
    int w = 0, h = 0;
    const std::vector<uint32_t> pic = plat::Get().UprightPicture(w, h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 14; ++x)
            EXPECT_EQ(pic[y * w + x] != 0, x < 10 && y < 5) << x << "," << y;
}

// What the game writes and what the screen shows agree on every profile in
// every mode: the Game API frame has the screen's own depth (RGB444 on a
// 12-bit screen), while the GDI bitmap and the raw frame buffer are RGB565
// whatever the screen. A known colour drawn through each mode must come
// back on the shown picture as itself, give or take the 4-bit rounding.
TEST(S16Device, EveryModeShowsTheColoursDrawn)
{
    struct Screen { int w, h, bpp; };
    const Screen screens[] = {{240, 320, 16}, {320, 240, 16}, {240, 240, 16}, {480, 640, 16},
                              {240, 320, 12}, {320, 240, 12}, {240, 240, 12}, {480, 640, 12}};
    // Colours whose 565 and 444 words read each other's way come out far
    // off (the title cards' browns and greens).
    const uint32_t colours[] = {0xC08040, 0x20E0A0, 0x6030F0, 0xF0F0F0};
    for (const Screen& sc : screens) {
        for (Mode mode : {Mode::Probe, Mode::GDI, Mode::RAW, Mode::GAPI}) {
            for (bool rawDevice : {false, true}) {
                if (mode == Mode::RAW && !rawDevice)
                    continue;  // falls back to GDI: covered by the GDI row
                SCOPED_TRACE(testing::Message() << sc.w << "x" << sc.h << "x" << sc.bpp << " mode "
                                                << static_cast<int>(mode) << " raw device "
                                                << rawDevice);
                Device dev(Profile(sc.w, sc.h, sc.bpp, rawDevice), mode,
                           sc.w != sc.h ? 1 : 0);
                ssDisplayS16& d = *dev.d;
                ASSERT_EQ(dev.openResult, 0);
                // The frame the device hands out: 12 bits only through the
                // Game API on a 12-bit screen.
                EXPECT_EQ(d.m_Bpp, d.UseGAPI ? sc.bpp : 16);
                for (uint32_t colour : colours) {
                    d.BeginDraw();
                    const ssRect all = {0, 0, d.m_VWidth, d.m_VHeight};
                    d.FillRect(&all, 1, d.ConvertColor(colour));
                    int w = 0, h = 0;
                    const std::vector<uint32_t> pic = PresentAndShow(d, w, h);
                    ASSERT_EQ(static_cast<size_t>(w) * h, dev.Pixels());
                    for (const uint32_t shown : {pic.front(), pic[pic.size() / 2], pic.back()}) {
                        for (int shift : {16, 8, 0}) {
                            const int want = static_cast<int>(colour >> shift & 0xFF);
                            const int got = static_cast<int>(shown >> shift & 0xFF);
                            EXPECT_LE(std::abs(want - got), 17)
                                << std::hex << "drew " << colour << ", shown " << shown;
                        }
                    }
                }
            }
        }
    }
}

// ---- Fills --------------------------------------------------------------------------

TEST(S16Fills, OutlineTouchesOnlyTheBorder)
{
    Device dev(Profile(240, 320), Mode::GDI);
    ssDisplayS16& d = *dev.d;
    d.BeginDraw();
    d.Clear();
    const ssRect r = {10, 10, 20, 20};
    d.FillRect(&r, 0, 0x07E0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            const bool border = inside && (x == 10 || x == 19 || y == 10 || y == 19);
            EXPECT_EQ(dev.At(x, y), border ? 0x07E0 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(CountNot(dev.Back(), dev.Pixels(), 0), 36);
}

TEST(S16Fills, SolidFillsAreExactOnOddEdges)
{
    Device dev(Profile(240, 320), Mode::GDI);
    ssDisplayS16& d = *dev.d;
    const ssRect rects[] = {{11, 3, 14, 5}, {10, 3, 13, 4}, {11, 0, 12, 1}, {0, 0, 240, 320}};
    for (const ssRect& r : rects) {
        d.Clear();
        d.FillRect(&r, 1, 0xABCD);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 240; ++x)
                ASSERT_EQ(dev.At(x, y),
                          (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ? 0xABCD : 0)
                    << x << "," << y;
    }
}

TEST(S16Fills, FillsNeverWriteOutsideTheTarget)
{
    // Rectangles running off every side are cut to the frame (the sanitizer
    // build checks that nothing beyond it is touched).
    Device dev(Profile(240, 320), Mode::GDI);
    ssDisplayS16& d = *dev.d;
    const ssRect huge = {-50, -70, 400, 500};
    for (int mode : {0, 1, 3, 5}) {
        d.Clear();
        d.FillRect(&huge, mode, 0xFFFF);
        // Solid and blended fills cover the whole frame, the stipple half of it.
        const uint16_t want = mode == 5 ? BlendPixel565(0, 0xFFFF, 18) : 0xFFFF;
        if (mode == 1 || mode == 5) {
            EXPECT_EQ(CountNot(dev.Back(), dev.Pixels(), want), 0) << mode;
        } else if (mode == 3) {
            EXPECT_EQ(CountNot(dev.Back(), dev.Pixels(), 0), static_cast<int>(dev.Pixels() / 2));
        }
    }
    const ssRect inverted = {50, 50, 10, 10};
    d.Clear();
    d.FillRect(&inverted, 1, 0xFFFF);
    EXPECT_EQ(CountNot(dev.Back(), dev.Pixels(), 0), 0);
    d.FillRect8(d.m_Buffer8, &huge, 7, d.m_Width);
    EXPECT_EQ(d.m_Buffer8[dev.Pixels() - 1], 7);
}

TEST(S16Fills, StippleBlendAndRotation)
{
    Device dev(Profile(240, 320), Mode::GDI);
    ssDisplayS16& d = *dev.d;
    // Stipple: a checkerboard of the pattern word's halves.
    d.Clear();
    const ssRect s = {3, 7, 9, 11};
    d.FillRect(&s, 3, 0x1111u | 0x2222u << 16);
    for (int y = 7; y < 11; ++y)
        for (int x = 3; x < 9; ++x)
            EXPECT_EQ(dev.At(x, y), ((x + y - 7) & 1) ? 0x2222 : 0x1111) << x << "," << y;
    EXPECT_EQ(dev.At(2, 7), 0);
    EXPECT_EQ(dev.At(9, 7), 0);

    // Blend: the colour at 18/32 over what is there.
    std::fill_n(dev.Back(), dev.Pixels(), 0x0000);
    const ssRect b = {0, 0, 4, 4};
    d.FillRect(&b, 5, 0xFFFF);
    EXPECT_EQ(dev.At(0, 0), BlendPixel565(0, 0xFFFF, 18));
    EXPECT_EQ(dev.At(0, 0), (17 << 11) | (35 << 5) | 17);
    EXPECT_EQ(dev.At(4, 0), 0);

    // Rotation 1: logical {0, 0, 10, 20} is physical {0, H - 10, 20, H}.
    d.m_Rotate = 1;
    d.Clear();
    const ssRect r = {0, 0, 10, 20};
    d.FillRect(&r, 1, 0x001F);
    EXPECT_EQ(CountNot(dev.Back(), dev.Pixels(), 0), 200);
    EXPECT_EQ(dev.At(0, 310), 0x001F);
    EXPECT_EQ(dev.At(19, 319), 0x001F);
    EXPECT_EQ(dev.At(20, 319), 0);
    EXPECT_EQ(dev.At(0, 309), 0);
}

TEST(S16Fills, FillRectNormAndTriangle)
{
    Device dev(Profile(320, 240), Mode::GAPI);
    ssDisplayS16& d = *dev.d;
    ASSERT_EQ(d.m_Rotate, 1);
    d.m_Rotate = 0;
    d.BeginDraw();
    d.Clear();
    // The left quarter, top half of the logical screen.
    const ssRect n = {0, 0, 0x4000, 0x8000};
    d.FillRectNorm(&n, 1, 0x7777);
    EXPECT_EQ(CountNot(dev.Back(), dev.Pixels(), 0), 80 * 120);
    EXPECT_EQ(dev.At(79, 119), 0x7777);

    // A triangle given anticlockwise on the logical screen is filled under
    // every rotation; its pixel count does not depend on the rotation.
    const ssPoint tri[3] = {{10, 10}, {50, 10}, {10, 40}};
    int first = -1;
    for (int rot = 0; rot < 4; ++rot) {
        d.m_Rotate = rot;
        d.Clear();
        d.FillTriangle(tri, 0, 0xF00F);
        const int count = CountNot(dev.Back(), dev.Pixels(), 0);
        EXPECT_GT(count, 500) << rot;
        if (first < 0)
            first = count;
        EXPECT_NEAR(count, first, 80) << rot;
    }
    d.EndDraw();
}
