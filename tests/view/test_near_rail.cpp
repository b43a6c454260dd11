// A camera low over the rail nearest it, outside the table: the rail's top,
// the table's side under it and the cue must stand in front of the balls
// behind them. Pictures drawn by cqx-frame (the program, as a developer
// runs it) from behind the cue ball pressed against a side rail and against
// an end rail, at heights from just over the rail to the aiming views'
// usual ones, compared with stored reviewed pictures; and, from the lowest
// views, a check that needs no stored picture: below the rail's top edge
// the picture is the one drawn with no ball on the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/gfx/GoldenPicture.h"
#include "tests/view/LandscapeScene.h"
#include "view/cqTableScene.h"

namespace {

// Runs cqx-frame on `json` (the data folder and the output file added) and
// reads the picture it wrote.
bool DrawWithTool(const std::string& json, const std::string& name, std::vector<uint32_t>& pic, int& w, int& h)
{
    const std::string tool = std::string(CQX_BINARY_DIR) + "/tools/cqx-frame";
    const std::string out = std::string(CQX_BINARY_DIR) + "/near-rail-" + name + ".png";
    std::remove(out.c_str());
    const std::string input = "{\"data\":\"" + std::string(CQX_TEST_DATA) + "\",\"out\":\"" + out + "\"," + json + "}";
    const std::string cmd = "echo '" + input + "' | " + tool + " > /dev/null";
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "cqx-frame refused " << input;
        return false;
    }
    if (!golden::ReadPng(out, pic, w, h)) {
        ADD_FAILURE() << "no picture " << out;
        return false;
    }
    return true;
}

// The cue ball 0.4 from the +x side rail's nose with the 9 and the 8 behind
// it, seen from behind the cue ball across that rail (the camera looks
// along -x); the same against the -z end rail with the 3 and the 12 (the
// camera looks along +z).
const char* kSideBalls =
    "\"balls\":[{\"n\":0,\"x\":16.6,\"z\":15},{\"n\":9,\"x\":12,\"z\":15.5},{\"n\":8,\"x\":8,\"z\":13}]";
const char* kEndBalls =
    "\"balls\":[{\"n\":0,\"x\":3,\"z\":-36.6},{\"n\":3,\"x\":2,\"z\":-31},{\"n\":12,\"x\":6,\"z\":-27}]";

// The cue ball by the +x side pocket, seen across it from just over the
// rail's top and from a little higher, from the aiming distance and nearer.
const char* kPocketBall = "\"balls\":[{\"n\":0,\"x\":16.6,\"z\":2}]";
struct PocketView {
    int pitch, distance;
};
const PocketView kPocketViews[] = {{1, 20}, {3, 20}, {3, 10}};

std::string PocketCamera(const PocketView& v)
{
    return "\"camera\":{\"yaw\":270,\"pitch\":-" + std::to_string(v.pitch) +
           ",\"distance\":" + std::to_string(v.distance) + ",\"target\":[16.6,0,2]}";
}

std::string PocketName(const PocketView& v)
{
    return "side-pocket-pitch" + std::to_string(v.pitch) + (v.distance == 20 ? "" : "-near");
}

std::string Camera(bool side, int pitch)
{
    return std::string("\"camera\":{\"yaw\":") + (side ? "270" : "0") + ",\"pitch\":" + std::to_string(pitch) +
           ",\"distance\":20,\"target\":" + (side ? "[16.6,0,15]" : "[3,0,-36.6]") + "}";
}

// At pitch -1 the camera is under the rail's top: the table's side hides
// all but the tops of the balls. From -4 the rail's top cuts the balls;
// from -10 it no longer reaches the cue ball's centre. With the cue shown
// it comes out of the table's side under the rail's top, its tip hidden.
// At -1 the eye lies within the cue: the near plane cuts it open, and its
// inside fills the cut, with the table's side seen through where the tip
// lies behind it.
TEST(NearRail, PicturesFromLowOverASideRailAndAnEndRail)
{
    struct Case {
        bool side;
        int pitch;
        bool stick;
        const char* suffix;
    } const cases[] = {
        {true, -1, false, ""},  {true, -4, true, ""},  {true, -8, true, ""},  {true, -10, true, ""},
        {false, -1, false, ""}, {false, -4, true, ""}, {false, -8, true, ""}, {false, -10, true, ""},
        {true, -1, true, "-cue"}, {false, -1, true, "-cue"},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string(c.side ? "side" : "end") + "-pitch" + std::to_string(-c.pitch) + c.suffix;
        SCOPED_TRACE(name);
        std::string json = std::string("\"room\":0,") + (c.side ? kSideBalls : kEndBalls) + "," + Camera(c.side, c.pitch);
        if (c.stick)
            json += c.side ? ",\"stick\":true,\"aim\":[-1,0]" : ",\"stick\":true,\"aim\":[0,1]";
        std::vector<uint32_t> pic;
        int w = 0, h = 0;
        if (DrawWithTool(json, name, pic, w, h))
            golden::ExpectGolden("view", "near-rail-" + name, pic, w, h);
    }
    // By the side pocket the table's side hides the pocket's walls, those
    // under the cloth and those of its mouth through the rail.
    for (const PocketView& v : kPocketViews) {
        const std::string name = PocketName(v);
        SCOPED_TRACE(name);
        std::vector<uint32_t> pic;
        int w = 0, h = 0;
        if (DrawWithTool("\"room\":0," + std::string(kPocketBall) + "," + PocketCamera(v), name, pic, w, h))
            golden::ExpectGolden("view", "near-rail-" + name, pic, w, h);
    }
}

// From beyond a side by its pockets on the large screen: down the +x rail
// to the far corner, the cue ball by the rail's nose in the aiming view (the
// cue leaves the table through the end rail, under its top); over the +x side pocket along the rail with the cue;
// and down onto the +x+z corner. The rail tops keep their wood by the pockets' jaws, and the
// castings stay under the rails.
TEST(NearRail, PicturesOfThePocketsFromBeyondASide)
{
    struct Case {
        const char* name;
        const char* json;
    } const cases[] = {
        {"corner-down-the-rail",
         "\"balls\":[{\"n\":0,\"x\":17,\"z\":35.5}],\"camera\":{\"yaw\":186,\"pitch\":-8,\"distance\":40,"
         "\"target\":[17,-1,35.5]},\"stick\":true,\"aim\":[-0.104528,-0.994522]"},
        {"over-the-side-pocket",
         "\"balls\":[{\"n\":0,\"x\":18,\"z\":15.2},{\"n\":9,\"x\":18,\"z\":8.2},{\"n\":8,\"x\":14.5,\"z\":21.2},"
         "{\"n\":3,\"x\":0,\"z\":12.2},{\"n\":5,\"x\":-18,\"z\":17.2}],\"camera\":{\"yaw\":345,\"pitch\":-6,"
         "\"distance\":40,\"target\":[18,-1,15.2]},\"stick\":true,\"aim\":[-0.258819,0.965926]"},
        {"corner-from-above",
         "\"balls\":[{\"n\":0,\"x\":0,\"z\":0}],\"camera\":{\"yaw\":220,\"pitch\":-20,\"distance\":20,"
         "\"target\":[18,0,37]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pic;
        int w = 0, h = 0;
        if (DrawWithTool(std::string("\"room\":0,\"screen\":\"480x640\",") + c.json, c.name, pic, w, h))
            golden::ExpectGolden("view", std::string("pocket-") + c.name, pic, w, h);
    }
}

// Across the side pocket from low, the lower half of the picture is the
// table's side under the rail: wood, nowhere black as the pocket's inside
// is.
TEST(NearRail, TheTablesSideHidesTheSidePocketsInside)
{
    for (const PocketView& v : kPocketViews) {
        SCOPED_TRACE(PocketName(v));
        std::vector<uint32_t> pic;
        int w = 0, h = 0;
        ASSERT_TRUE(DrawWithTool("\"room\":0," + std::string(kPocketBall) + "," + PocketCamera(v),
                                 "pocket", pic, w, h));
        int black = 0, first = -1;
        for (int y = h / 2; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = pic[static_cast<size_t>(y) * w + x];
                if (std::max({p >> 16 & 255, p >> 8 & 255, p & 255}) < 24) {
                    first = first < 0 ? y : first;
                    ++black;
                }
            }
        EXPECT_EQ(black, 0) << "black pixels on the table's side, the first in row " << first;
    }
}

// The rail's top edge is the last row of cloth seen over it (row 112 at the
// side rail from pitch -4, as the picture with no ball shows). Every pixel
// the balls and their shadows change lies above it.
TEST(NearRail, NothingOfTheBallsShowsUnderTheRailsTopEdge)
{
    struct Case {
        bool side;
        int pitch;
        int lastClothRow;
    } const cases[] = {{true, -4, 112}, {false, -4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side ? "side rail" : "end rail");
        std::vector<uint32_t> with, without;
        int w = 0, h = 0, w2 = 0, h2 = 0;
        const std::string camera = Camera(c.side, c.pitch);
        ASSERT_TRUE(DrawWithTool("\"room\":0," + std::string(c.side ? kSideBalls : kEndBalls) + "," + camera,
                                 "balls", with, w, h));
        ASSERT_TRUE(DrawWithTool("\"room\":0,\"balls\":[]," + camera, "empty", without, w2, h2));
        ASSERT_EQ(w, w2);
        ASSERT_EQ(h, h2);
        // The cloth's last row: the lowest row of the empty table's picture
        // holding a cloth-green pixel (green well above red and blue).
        int clothEnd = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = without[static_cast<size_t>(y) * w + x];
                const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
                if (g > r + 40 && g > b + 40)
                    clothEnd = y;
            }
        ASSERT_GT(clothEnd, h / 4);
        if (c.lastClothRow) {
            EXPECT_EQ(clothEnd, c.lastClothRow);
        }
        int lowest = -1, changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (with[static_cast<size_t>(y) * w + x] != without[static_cast<size_t>(y) * w + x]) {
                    lowest = y;
                    ++changed;
                }
        EXPECT_GT(changed, 500) << "the balls do not show over the rail";
        EXPECT_LE(lowest, clothEnd) << "a ball drawn down to row " << lowest << " under the rail's top edge";
    }
}

// Stroking the cue over the near rail: the frames drawn while only the
// cue moves show it as a whole frame of the same moment does, its tip
// still hidden behind the rail (the stick alone cannot be drawn again over
// the saved area: the rail stands in front of part of it).
TEST(NearRail, StrokingOverTheRailDrawsTheCueAsAWholeFrameDoes)
{
    cqTableScene stroked, whole;
    for (cqTableScene* s : {&stroked, &whole}) {
        cqTableScene::Options o;
        o.data = CQX_TEST_DATA;
        o.installPlatform = s == &stroked;
        std::string err;
        ASSERT_TRUE(s->Open(o, err)) << err;
        cqPool& p = *s->pool;
        for (cqBallLayout& b : p.m_Layout)
            b.state = cqStateOffTable;
        const int32_t at[3][3] = {{0, 0x109999, 0xF0000}, {9, 0xC0000, 0xF8000}, {8, 0x80000, 0xD0000}};
        for (const auto& b : at) {
            p.m_Layout[b[0]].state = cqStateRest;
            p.m_Layout[b[0]].pos[0] = b[1];
            p.m_Layout[b[0]].pos[1] = 0;
            p.m_Layout[b[0]].pos[2] = b[2];
        }
        s->AimCue(-1, 0);
        p.m_Scene.stickVisible = 1;
        p.m_Scene.hudShown = 0;
        const int32_t target[3] = {0x109999, 0, 0xF0000};
        s->SetOrbit(0x30000, -0xB61, 20 * 0x10000, target);   // yaw 270, pitch -4 degrees
        s->Render();
        s->Render();
        s->Render();
    }
    ASSERT_EQ(stroked.pool->m_Scene.stickCut, 1) << "the cue does not cross the near rail";
    const size_t n = static_cast<size_t>(whole.display.m_Width) * whole.display.m_Height;
    std::vector<uint16_t> last(whole.display.m_BackBuffer, whole.display.m_BackBuffer + n);
    for (int32_t back : {0x30000, 0x50000, 0x18000}) {
        stroked.pool->m_Match.drawBack = back;
        stroked.view.m_StickOnly = 1;
        stroked.Render();
        whole.pool->m_Match.drawBack = back;
        whole.view.m_Changed = 1;
        whole.Render();
        whole.Render();
        int differing = 0;
        for (size_t i = 0; i < n; ++i)
            differing += stroked.display.m_BackBuffer[i] != whole.display.m_BackBuffer[i];
        EXPECT_EQ(differing, 0) << "cue drawn back " << back / 65536.0;
        int moved = 0;
        for (size_t i = 0; i < n; ++i)
            moved += whole.display.m_BackBuffer[i] != last[i];
        EXPECT_GT(moved, 0) << "the cue does not move";
        last.assign(whole.display.m_BackBuffer, whole.display.m_BackBuffer + n);
    }
}

// From the lowest aiming views the eye lies within the cue or just over
// it, and the near plane cuts the cue open. Drawn alone, whole or through
// the cutting path, it still covers its convex outline: between the first
// and the last of its pixels in a row or a column nothing is left undrawn
// but the end of its tip, which the stick's model leaves open (seen only
// from within, straight down the cue: its face 0.38 across is under 250
// pixels here).
TEST(NearRail, TheCueCutByTheNearPlaneIsDrawnWithoutAHole)
{
    cqTableScene s;
    ASSERT_TRUE(OpenLandscape(s));
    cqPool& p = *s.pool;
    p.m_Layout[0].pos[0] = 0x109999;
    p.m_Layout[0].pos[1] = 0;
    p.m_Layout[0].pos[2] = 0xF0000;
    s.AimCue(-1, 0);
    p.m_Scene.stickVisible = 1;
    const int32_t target[3] = {0x109999, 0, 0xF0000};
    const int w = s.display.m_Width, h = s.display.m_Height;
    const size_t n = static_cast<size_t>(w) * h;
    auto at = [&](int x, int y) { return s.display.m_BackBuffer[static_cast<size_t>(y) * w + x] != 0; };
    // Pitch in degrees; drawn whole or cut by no plane.
    for (int pitch : {1, 2, 3})
        for (bool cut : {false, true}) {
            SCOPED_TRACE("pitch -" + std::to_string(pitch) + (cut ? " cut" : " whole"));
            s.SetOrbit(0x30000, -pitch * 0x10000 / 90, 20 * 0x10000, target);
            s.Render();
            ASSERT_TRUE(s.stick.CrossesNearPlane());
            std::fill(s.display.m_BackBuffer, s.display.m_BackBuffer + n, 0);
            if (cut)
                s.stick.DrawInside(nullptr, 0);
            else
                s.stick.Draw(1);
            // Undrawn pixels between drawn ones, along rows and columns.
            int drawn = 0, rowGaps = 0, columnGaps = 0;
            for (int y = 0; y < h; ++y) {
                int first = -1, last = -1;
                for (int x = 0; x < w; ++x)
                    if (at(x, y)) {
                        ++drawn;
                        first = first < 0 ? x : first;
                        last = x;
                    }
                for (int x = first + 1; first >= 0 && x < last; ++x)
                    rowGaps += !at(x, y);
            }
            for (int x = 0; x < w; ++x) {
                int first = -1, last = -1;
                for (int y = 0; y < h; ++y)
                    if (at(x, y)) {
                        first = first < 0 ? y : first;
                        last = y;
                    }
                for (int y = first + 1; first >= 0 && y < last; ++y)
                    columnGaps += !at(x, y);
            }
            EXPECT_GT(drawn, 2000) << "the cue is missing";
            EXPECT_LT(rowGaps, 250) << "undrawn pixels within the cue's rows";
            EXPECT_LT(columnGaps, 250) << "undrawn pixels within the cue's columns";
        }
    // From the usual aiming height the cue lies wholly beyond the near plane.
    s.SetPreset("aim");
    s.Render();
    EXPECT_FALSE(s.stick.CrossesNearPlane());
}

// The cue cut by planes: with no plane it is drawn as a whole; cut across
// by a plane, the two sides together draw what the whole does but for a
// seam along the cut, and each side draws only on its own part.
TEST(NearRail, TheCueCutByAPlaneDrawsBothSidesOfIt)
{
    cqTableScene s;
    ASSERT_TRUE(OpenLandscape(s));
    s.pool->NewRack(3);
    s.AimCue(0, 1);
    s.pool->m_Scene.stickVisible = 1;
    s.SetPreset("aim");
    s.Render();
    const size_t n = static_cast<size_t>(s.display.m_Width) * s.display.m_Height;
    auto draw = [&](auto how) {
        std::fill(s.display.m_BackBuffer, s.display.m_BackBuffer + n, 0);
        how();
        return std::vector<uint16_t>(s.display.m_BackBuffer, s.display.m_BackBuffer + n);
    };
    const std::vector<uint16_t> whole = draw([&] { s.stick.Draw(1); });
    EXPECT_EQ(draw([&] { s.stick.DrawInside(nullptr, 0); }), whole);
    // Across the cue, 10 radii behind the cue ball (the cue lies along -z
    // from it).
    const int32_t z = s.pool->m_Layout[0].pos[2] - 10 * 0x10000;
    const cqHalfSpace nearTip = {{0, 0, 0x10000}, z}, nearButt = {{0, 0, -0x10000}, -z};
    const std::vector<uint16_t> tip = draw([&] { s.stick.DrawInside(&nearTip, 1); });
    const std::vector<uint16_t> butt = draw([&] { s.stick.DrawInside(&nearButt, 1); });
    int wholePixels = 0, tipPixels = 0, buttPixels = 0, missing = 0, extra = 0;
    for (size_t i = 0; i < n; ++i) {
        wholePixels += whole[i] != 0;
        tipPixels += tip[i] != 0;
        buttPixels += butt[i] != 0;
        missing += whole[i] != 0 && tip[i] == 0 && butt[i] == 0;
        extra += whole[i] == 0 && (tip[i] != 0 || butt[i] != 0);
    }
    ASSERT_GT(wholePixels, 500);
    EXPECT_GT(tipPixels, 50);
    EXPECT_GT(buttPixels, tipPixels);
    EXPECT_LE(missing + extra, wholePixels / 50) << missing << " missing, " << extra << " extra";
}

}  // namespace
