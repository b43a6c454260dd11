// The ball sprite (shade tables, blends, the disc, skip rules, stripes,
// shared tables) and the HUD's texts and frame box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ssRand.h"
#include "base/ssString.h"
#include "gfx/ssImageStrip.h"
#include "gfx/ssTexture.h"
#include "pool/cqReferee.h"
#include "view/cqTableScene.h"
#include "ViewTestUtil.h"

TEST(BallSprite, ShadeTableEntries)
{
    for (int bpp : {16, 12}) {
        ssDisplayS16 d;
        d.m_Bpp = bpp;
        cqBallSprite s;
        s.SetResources(&d, nullptr, nullptr, nullptr);
        s.Init(3, 0, 0, 0, 255, 0, 0);
        const uint16_t* t = s.m_Shade;
        if (bpp == 16) {
            // White row 15, last diffuse column: (30, 60, 30).
            EXPECT_EQ(t[15 * 256 + 223], (30 << 11) | (60 << 5) | 30);
            // The highlight is white from column 235 on.
            for (int c = 235; c < 256; ++c)
                EXPECT_EQ(t[15 * 256 + c], 0xFFFF) << c;
            // Colour row at level 0 is black in the diffuse ramp.
            for (int c = 0; c < 224; ++c)
                EXPECT_EQ(t[16 * 256 + c], 0) << c;
            // Full-level red at the end of the diffuse ramp.
            EXPECT_EQ(t[31 * 256 + 223] >> 11, 30);
        } else {
            for (int i = 0; i < cqBallSprite::kShadeEntries; ++i)
                ASSERT_LT(t[i], 0x1000) << i;
        }
    }
}

TEST(BallSprite, BlendsAndStripeSegments)
{
    const uint32_t a = 0xF800, b = 0x001F;
    EXPECT_EQ(cqBallSprite::BallBlend565(a, b, 0), a);
    EXPECT_EQ(cqBallSprite::BallBlend565(a, b, 32), b);
    EXPECT_EQ(cqBallSprite::BallBlend565(0x0000, 0xFFFF, 16), 0x7BEFu);
    EXPECT_EQ(cqBallSprite::BallBlend444(0x000, 0xFFF, 32), 0xFFFu);
    EXPECT_EQ(cqBallSprite::BallBlend444(0xF00, 0x0F0, 0), 0xF00u);
    // d / 10 with d = rounded radius + 4.
    EXPECT_EQ(cqBallSprite::StripeSegments(5), 6);
    EXPECT_EQ(cqBallSprite::StripeSegments(6), 8);
    EXPECT_EQ(cqBallSprite::StripeSegments(15), 8);
    EXPECT_EQ(cqBallSprite::StripeSegments(16), 14);
}

TEST(BallSprite, SharedShadeTableOutlivesTheSharer)
{
    auto owner = std::make_unique<cqBallSprite>();
    owner->Init(1, 0, 0, 0, 255, 255, 0);
    auto sharer = std::make_unique<cqBallSprite>();
    sharer->ShareShadeTable(*owner);
    sharer->Init(9, 0, 0, 0, 255, 255, 0);
    EXPECT_EQ(sharer->m_Shade, owner->m_Shade);
    const uint16_t keep = owner->m_Shade[31 * 256 + 100];
    sharer.reset();
    EXPECT_EQ(owner->m_Shade[31 * 256 + 100], keep);
}

// The disc covers about pi r^2 pixels, writes nothing beyond r + 1, and is
// skipped when too small or off the left edge.
TEST(BallSprite, DiscCoverageAndSkips)
{
    cqTableScene scene;
    std::string err;
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    ASSERT_TRUE(scene.Open(o, err)) << err;
    ssDisplayS16& d = scene.display;
    cqBallSprite& s = scene.sprites[3];
    ssDisplay::SetIdentity(&s.m_ModelMatrix);
    const size_t n = static_cast<size_t>(d.m_Width) * d.m_Height;
    struct Case {
        double x, y, r;
        bool drawn;
    };
    const Case cases[] = {{120, 160, 20.3, true}, {120, 160, 1.4, false}, {-17, 100, 20, false},
                          {-16, 100, 20, true}, {5, 5, 9.7, true}, {230, 310, 30, true}};
    for (const Case& c : cases) {
        std::fill(d.m_BackBuffer, d.m_BackBuffer + n, uint16_t{0x1234});
        s.m_XFx = static_cast<int32_t>(c.x * 65536);
        s.m_YFx = static_cast<int32_t>(c.y * 65536);
        s.m_RadiusFx = static_cast<int32_t>(c.r * 65536);
        s.m_X = static_cast<int32_t>(std::lround(c.x));
        s.m_Y = static_cast<int32_t>(std::lround(c.y));
        s.m_Radius = static_cast<int32_t>(std::lround(c.r));
        s.Draw();
        int written = 0, outside = 0;
        for (int y = 0; y < d.m_Height; ++y)
            for (int x = 0; x < d.m_Width; ++x) {
                if (d.m_BackBuffer[y * d.m_Width + x] == 0x1234)
                    continue;
                ++written;
                if (std::hypot(x - c.x, y - c.y) > c.r + 1.0)
                    ++outside;
            }
        EXPECT_EQ(outside, 0) << c.x << "," << c.y;
        if (!c.drawn) {
            EXPECT_EQ(written, 0) << c.x << "," << c.y << " r " << c.r;
        } else if (c.x > c.r && c.y > c.r && c.x + c.r < d.m_Width && c.y + c.r < d.m_Height) {
            EXPECT_NEAR(written, M_PI * c.r * c.r, 2 * M_PI * c.r) << c.x << "," << c.y;
        } else {
            EXPECT_GT(written, 0);
        }
    }
}

TEST(Hud, BannerTextsByKindReasonAndPlay)
{
    cqPool p;
    const char* names[2] = {"Ann", "Bob"};
    p.m_PlayerNames[0] = names[0];
    p.m_PlayerNames[1] = names[1];
    struct Case {
        int kind, reason, mode;
        const char16_t* text;
    };
    const Case cases[] = {
        {1, 0, 1, u"Game Over"}, {4, 0, 1, u"Miscall"}, {5, 0, 1, u"Pass"}, {3, 0, 1, u"Scratch"},
        {6, 0, 1, u"Scratch"},   {1, 1, 1, u"Ann Wins"}, {1, 1, 0, u" "},   {1, 3, 1, u"Ann Loses"},
        {1, 4, 1, u"Bob Loses"}, {1, 4, 0, u" "},        {1, 5, 0, u"Ann Resigns"},
        {1, 6, 1, u"Bob Resigns"}, {1, 6, 0, u" "},
        // Reasons past the table (a damaged save) show a blank banner.
        {1, 13, 1, u" "},        {1, 200, 1, u" "},
    };
    for (const Case& c : cases) {
        p.m_Match.m_ResultKind = static_cast<uint8_t>(c.kind);
        p.m_Match.m_ResultReason = static_cast<uint8_t>(c.reason);
        p.m_PlayMode = static_cast<uint16_t>(c.mode);
        char16_t text[64];
        p.ResultBannerText(text, 64);
        EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.kind << "/" << c.reason << "/" << c.mode;
    }
    // Reason 7 and up: the referee's reason texts.
    p.m_Match.m_ResultReason = 7;
    char16_t text[64];
    p.ResultBannerText(text, 64);
    EXPECT_EQ(std::u16string(text), std::u16string(p.m_ResultReason[6]));
    // A long nickname is cut, never written past the buffer.
    const std::string longName(300, 'x');
    p.m_PlayerNames[0] = longName.c_str();
    p.m_Match.m_ResultReason = 1;
    p.m_PlayMode = 1;
    char16_t small[16];
    p.ResultBannerText(small, 16);
    EXPECT_EQ(WStrLen(small), 15u);
}

namespace {

// Records the fills of the frame box in pixels.
class FillRecorder : public ssDisplayS16 {
public:
    std::vector<ssRect> fills;
    void FillRectNorm(const ssRect* r, int, uint32_t) override
    {
        ssRect px;
        NormRectToPixels(&px, r, 0);
        fills.push_back(px);
    }
};

}  // namespace

TEST(Hud, FrameBoxSidesNeverVanish)
{
    for (int vw : {204, 208, 240, 320, 400, 640}) {
        FillRecorder d;
        d.m_VWidth = vw;
        d.m_VHeight = 240;
        cqPool p;
        p.m_Display = &d;
        const int32_t box[4] = {0, 0, 0x10000, 10000};
        p.DrawFrameBox(box);
        ASSERT_EQ(d.fills.size(), 4u);
        for (const ssRect& r : d.fills) {
            EXPECT_GE(r.right - r.left, 1) << vw;
            EXPECT_GE(r.bottom - r.top, 1) << vw;
        }
    }
}

namespace {

// Records the primitives drawn (kind and vertex count).
class PrimitiveRecorder : public ssDisplayS16 {
public:
    std::vector<std::pair<int, int>> drawn;
    int DrawPrimitive(int kind, int mode, const ssVertex* v, int count, const void* records, int primCount,
                      int transform, ssVertexBuffer* buffer) override
    {
        drawn.emplace_back(kind, count);
        return ssDisplayS16::DrawPrimitive(kind, mode, v, count, records, primCount, transform, buffer);
    }
};

}  // namespace

// A striped ball draws its band with 6, 8 or 14 segments by its rounded
// radius (below 6, 6 to 15, 16 and more); the solids and the 8 draw none.
TEST(BallSprite, DrawChoosesTheStripeBandByRadius)
{
    cqTableScene scene;
    std::string err;
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    ASSERT_TRUE(scene.Open(o, err)) << err;
    PrimitiveRecorder d;
    ASSERT_EQ(d.Init(nullptr, 240, 320, 16, nullptr), 0);
    struct Case {
        int ball;
        double radius;
        int bandVertices;   // 0: no band
    };
    const Case cases[] = {{9, 5.4, 18}, {12, 6.0, 24}, {15, 15.4, 24}, {10, 16.0, 42},
                          {11, 40.0, 42}, {8, 20.0, 0},  {7, 20.0, 0},   {1, 5.0, 0}};
    for (const Case& c : cases) {
        cqBallSprite s;
        s.SetResources(&d, scene.numbers, scene.shadow, scene.lightMap);
        s.Init(c.ball, 0, 0, 0, 255, 0, 0);
        ssDisplay::SetIdentity(&s.m_ModelMatrix);
        s.m_XFx = 120 << 16;
        s.m_YFx = 160 << 16;
        s.m_RadiusFx = static_cast<int32_t>(c.radius * 65536);
        s.m_X = 120;
        s.m_Y = 160;
        s.m_Radius = static_cast<int32_t>(std::lround(c.radius));
        d.drawn.clear();
        s.Draw();
        int band = 0;
        for (const auto& [kind, count] : d.drawn)
            if (kind == ssPrimFlatQuads)
                band = count;
        EXPECT_EQ(band, c.bandVertices) << "ball " << c.ball << " radius " << c.radius;
    }
}

namespace {

// The picture of one HUD icon drawn on black at (0, 0) of the screen, as
// the player sees it: 0x00RRGGBB by pixel, and the cell size.
std::vector<uint32_t> IconPicture(cqTableScene& s, int ball, int& cell)
{
    ssDisplayS16& d = s.display;
    d.BeginDraw();
    std::fill(d.m_BackBuffer, d.m_BackBuffer + d.m_Width * d.m_Height, uint16_t{0});
    s.pool->m_BallIcons->DrawFrame(ball, 0, 0);
    d.EndDraw();
    int w = 0, h = 0;
    const std::vector<uint32_t> all = s.Upright(w, h);
    cell = s.pool->m_IconRow * d.m_VHeight / 240;
    std::vector<uint32_t> px(static_cast<size_t>(cell) * cell);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            px[static_cast<size_t>(y) * cell + x] = all[static_cast<size_t>(y) * w + x];
    return px;
}

}  // namespace

// The HUD's ball icons: the colour of the ball on the table (the table of
// the sprites, shaded), and the ball's number in black on a white spot.
TEST(Hud, BallIconsHaveTheTableColoursAndTheirNumbers)
{
    // Pool colours of balls 0-8 as the table shows them.
    const int table[9][3] = {{255, 255, 255}, {255, 255, 0}, {0, 0, 255},  {255, 0, 0},  {189, 0, 189},
                             {255, 132, 0},   {0, 132, 132}, {173, 82, 82}, {23, 23, 23}};
    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{480, 640}}) {
        cqTableScene s;
        std::string err;
        cqTableScene::Options o;
        o.data = CQX_TEST_DATA;
        o.width = w;
        o.height = h;
        ASSERT_TRUE(s.Open(o, err)) << err;
        ASSERT_NE(s.pool->m_BallIcons, nullptr);
        for (int n = 1; n < 16; ++n) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " ball " << n);
            int cell = 0;
            const std::vector<uint32_t> px = IconPicture(s, n, cell);
            ASSERT_GE(cell, 11);
            // Left of the centre, inside the band of a stripe: the ball's
            // colour times some light.
            const double c = cell * 0.5, r = cell * 0.5 - 0.6;
            const uint32_t v = px[static_cast<size_t>(c) * cell + static_cast<size_t>(c - 0.78 * r)];
            const double got[3] = {double(v >> 16), double((v >> 8) & 255), double(v & 255)};
            const int* want = table[n <= 8 ? n : n - 8];
            const double dot = got[0] * want[0] + got[1] * want[1] + got[2] * want[2];
            const double norm = double(want[0]) * want[0] + double(want[1]) * want[1] + double(want[2]) * want[2];
            const double light = dot / norm;
            EXPECT_GT(light, 0.4);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], light * want[k], 20.0) << "channel " << k;
            // The number: dark ink and white paper in the middle.
            int ink = 0, paper = 0;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) {
                    if (std::hypot(x + 0.5 - c, y + 0.5 - c) > 0.45 * r)
                        continue;
                    const uint32_t p = px[static_cast<size_t>(y) * cell + x];
                    const int lum = int((p >> 16) + ((p >> 8) & 255) + (p & 255)) / 3;
                    ink += lum < 90;
                    paper += lum > 190;
                }
            EXPECT_GT(ink, 0);
            EXPECT_GT(paper, 0);
        }
    }
}

// Each HUD icon shows its own cell of the sheet and nothing of its
// neighbours, on every screen. The reference is the sheet as the file
// decodes it: an icon's pixel, scaled or not, lies within the colours of the
// cell's own pixels around the point it comes from (a sheet scaled whole
// blends the neighbouring cell in at the edges and drifts off the cells'
// borders).
TEST(Hud, EachBallIconShowsItsOwnCellOnEveryScreen)
{
    struct Case {
        int w, h;
        const char* sheet;
    };
    const Case cases[] = {{240, 320, "Balls68.tga"}, {320, 240, "Balls68.tga"}, {240, 240, "Balls52.tga"},
                          {480, 640, "Balls68.tga"}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = DataMember("UI", "res.ark", c.sheet);
        ASSERT_FALSE(file.empty()) << c.sheet;
        ssTexture sheet(16);
        ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size(), ssTexFmtSurface) & 0x7FFFFFFFu, 0u);
        const int cw = sheet.m_Width / 4, ch = sheet.m_Height / 4;
        const uint16_t* src = reinterpret_cast<const uint16_t*>(sheet.m_Pixels);
        cqTableScene s;
        std::string err;
        cqTableScene::Options o;
        o.data = CQX_TEST_DATA;
        o.width = c.w;
        o.height = c.h;
        ASSERT_TRUE(s.Open(o, err)) << err;
        ssDisplayS16& d = s.display;
        ASSERT_NE(s.pool->m_BallIcons, nullptr);
        ASSERT_EQ(s.pool->m_BallIcons->FrameCount(), 16);
        for (int n = 0; n < 16; ++n) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " icon " << n);
            const ssRect* f = s.pool->m_BallIcons->Frame(n);
            const bool quarter = (d.m_Rotate & 1) != 0;
            const int ow = quarter ? f->bottom - f->top : f->right - f->left;
            const int oh = quarter ? f->right - f->left : f->bottom - f->top;
            ASSERT_GE(ow, cw - 1);
            ASSERT_GE(oh, ch - 1);
            d.BeginDraw();
            std::fill(d.m_BackBuffer, d.m_BackBuffer + d.m_Width * d.m_Height, uint16_t{0});
            s.pool->m_BallIcons->DrawFrame(n, 0, 0);
            d.EndDraw();
            int w = 0, h = 0;
            const std::vector<uint32_t> shown = s.Upright(w, h);
            // Unscaled, the pixel itself; scaled, the cell's pixels around the
            // source point (a bilinear blend stays within them).
            const bool scaled = ow != cw || oh != ch;
            int wrong = 0;
            for (int y = 0; y < oh; ++y)
                for (int x = 0; x < ow; ++x) {
                    const int sx = scaled ? int(std::floor((x + 0.5) * cw / ow - 0.5)) : x;
                    const int sy = scaled ? int(std::floor((y + 0.5) * ch / oh - 0.5)) : y;
                    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
                    for (int v = sy - (scaled ? 1 : 0); v <= sy + (scaled ? 2 : 0); ++v)
                        for (int u = sx - (scaled ? 1 : 0); u <= sx + (scaled ? 2 : 0); ++u) {
                            const int cu = std::clamp(u, 0, cw - 1), cv = std::clamp(v, 0, ch - 1);
                            const uint16_t t = src[static_cast<size_t>((n / 4) * ch + cv) * sheet.m_Width +
                                                   (n % 4) * cw + cu];
                            const int ch3[3] = {t >> 11, (t >> 5) & 63, t & 31};
                            for (int k = 0; k < 3; ++k) {
                                lo[k] = std::min(lo[k], ch3[k]);
                                hi[k] = std::max(hi[k], ch3[k]);
                            }
                        }
                    const uint32_t p = shown[static_cast<size_t>(y) * w + x];
                    const int got[3] = {int(((p >> 16) * 31 + 127) / 255), int((((p >> 8) & 255) * 63 + 127) / 255),
                                        int(((p & 255) * 31 + 127) / 255)};
                    bool ok = true;
                    for (int k = 0; k < 3; ++k)
                        ok = ok && got[k] >= lo[k] - 1 && got[k] <= hi[k] + 1;
                    if (!ok && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " shows 0x" << std::hex << p
                                      << ", not its cell's colours";
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// While the computer plays, the status line shows "Thinking" and the
// search's progress as it runs, and nothing once the shot is chosen.
TEST(Hud, ThinkingAndTheSearchProgressWhileTheComputerPlays)
{
    cqTableScene s;
    std::string err;
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    ASSERT_TRUE(s.Open(o, err)) << err;
    cqPool& p = *s.pool;
    ssDisplayS16& d = s.display;
    SeedRand(3);
    p.NewRack(cqGameNineBall);
    p.m_Match.m_Flags &= static_cast<uint8_t>(~cqFlagBreak);
    p.m_PlayMode = 1;
    p.m_Match.m_Player = 1;
    p.m_ControlState = 13;
    // Light text pixels of the status lines as the player sees them
    // (right of 0xB000; the first row, and the second row below it).
    auto status = [&](int row) {
        d.BeginDraw();
        std::fill(d.m_BackBuffer, d.m_BackBuffer + d.m_Width * d.m_Height, uint16_t{0});
        p.DrawStatusLine();
        d.EndDraw();
        int w = 0, h = 0;
        const std::vector<uint32_t> px = s.Upright(w, h);
        const int second = ((p.m_StatusRow + 6) * h) / 240;
        const int top = row == 0 ? 0 : second, bottom = row == 0 ? second : 2 * second + 4;
        int white = 0;
        for (int y = top; y < bottom && y < h; ++y)
            for (int x = (0xB000 * w) >> 16; x < w; ++x)
                white += (px[static_cast<size_t>(y) * w + x] & 0x808080) == 0x808080;
        return white;
    };
    EXPECT_EQ(status(0), 0);   // no think yet
    p.StartThinking();
    int steps = 0, shownBoth = 0;
    while (p.ContinueThinking() == 0 && steps < 400) {
        ++steps;
        if (status(0) > 0 && status(1) > 0)
            ++shownBoth;
    }
    EXPECT_GT(steps, 2);
    EXPECT_GT(shownBoth, 0);
    EXPECT_EQ(status(0), 0);   // the shot is chosen
    EXPECT_EQ(status(1), 0);
}
