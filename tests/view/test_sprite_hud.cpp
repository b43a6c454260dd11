// The ball sprite (shade tables, blends, the disc, skip rules, stripes,
// shared tables) and the HUD's texts and frame box.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/ssString.h"
#include "view/cqTableScene.h"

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
