// The cue drawn whole (Draw) and through the cutting path with no plane
// (DrawInside): the two draw the same pixels from far behind the butt
// (whose end cap is a part of flat faces). And the faces turned away from
// the eye, which Draw leaves out where they cannot show: from cameras all
// round the cue, and on a hand-made model whose open side faces the eye,
// drawing every one of them first changes no pixel of what Draw draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/view/LandscapeScene.h"
#include "view/cqTableScene.h"

namespace {

// A 320 x 240 scene with the cue ball 0.4 from the +x side rail's nose and
// the cue along +x from it (the stick drawn by the tests themselves).
bool OpenAtTheSideRail(cqTableScene& s)
{
    if (!OpenLandscape(s))
        return false;
    cqPool& p = *s.pool;
    p.m_Layout[0].pos[0] = 0x109999;   // 16.6 radii
    p.m_Layout[0].pos[1] = 0;
    p.m_Layout[0].pos[2] = 0xF0000;    // 15
    s.AimCue(-1, 0);
    p.m_Scene.stickVisible = 1;
    return true;
}

struct Camera {
    int yawDegrees, pitchDegrees;
    double distance;   // ball radii
};

std::string Name(const Camera& c)
{
    return "yaw " + std::to_string(c.yawDegrees) + ", pitch " + std::to_string(c.pitchDegrees) + ", distance " +
           std::to_string(c.distance);
}

// Sets the scene's camera round the cue ball and draws the scene.
void Look(cqTableScene& s, const Camera& c)
{
    const int32_t target[3] = {0x109999, 0, 0xF0000};
    // A whole turn is 0x40000.
    s.SetOrbit(c.yawDegrees * 0x40000 / 360, c.pitchDegrees * 0x40000 / 360,
               static_cast<int32_t>(c.distance * 0x10000), target);
    s.view.m_Changed = 1;
    s.Render();
}

// What `how` draws alone on a black picture.
template <typename How>
std::vector<uint16_t> DrawnAlone(cqTableScene& s, How how)
{
    const size_t n = static_cast<size_t>(s.display.m_Width) * s.display.m_Height;
    std::fill(s.display.m_BackBuffer, s.display.m_BackBuffer + n, 0);
    how();
    return std::vector<uint16_t>(s.display.m_BackBuffer, s.display.m_BackBuffer + n);
}

// The pixels of `a` and `b` that differ, the first of them in `first`.
int Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int& first)
{
    int differing = 0;
    first = -1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i] && differing++ == 0)
            first = static_cast<int>(i);
    return differing;
}

int Drawn(const std::vector<uint16_t>& a)
{
    return static_cast<int>(std::count_if(a.begin(), a.end(), [](uint16_t p) { return p != 0; }));
}

// Every face of the stick, turned the other way (its corners in reverse
// order, with their texels or colours) or as it is, drawn as the stick's
// model places it.
void DrawEveryFace(cqTableScene& s, bool turn)
{
    cqModel& m = s.stick;
    s.display.SetTransform(ssTransformWorld, &m.m_Matrix);
    s.display.SetTexture(0, m.m_Textures[m.m_TextureIndex & 3]);
    for (const cqModelPart& part : m.m_Parts) {
        if (part.faceCount == 0 || !part.faces)
            continue;
        std::vector<uint8_t> turned;
        auto add = [&](auto r) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
            turned.insert(turned.end(), b, b + sizeof r);
        };
        for (uint32_t f = 0; f < part.faceCount && turn; ++f) {
            if (part.kind == ssPrimTexQuads) {
                ssTexQuad r = static_cast<const ssTexQuad*>(part.faces)[f];
                std::reverse(r.index, r.index + 4);
                std::reverse(r.u, r.u + 4);
                std::reverse(r.v, r.v + 4);
                add(r);
            } else if (part.kind == ssPrimFlatQuads) {
                ssFlatQuad r = static_cast<const ssFlatQuad*>(part.faces)[f];
                std::reverse(r.index, r.index + 4);
                std::reverse(r.colour, r.colour + 4);
                add(r);
            } else if (part.kind == ssPrimTexTriangles) {
                ssTexTriangle r = static_cast<const ssTexTriangle*>(part.faces)[f];
                std::reverse(r.index, r.index + 3);
                std::reverse(r.u, r.u + 3);
                std::reverse(r.v, r.v + 3);
                add(r);
            } else {
                ADD_FAILURE() << "a part of kind " << part.kind;
                return;
            }
        }
        s.display.DrawPrimitive(part.kind, 0, part.vertices, static_cast<int>(part.vertexCount),
                                turn ? static_cast<const void*>(turned.data()) : part.faces,
                                static_cast<int>(part.faceCount), 1, part.buffer);
    }
}

// From past the butt, zoomed out beyond the cue's length, the butt's end
// (a part of flat faces) faces the camera: the cutting path with no plane
// draws its cap, and all the rest, as Draw draws them.
TEST(StickDraw, TheCutPathWithNoPlaneDrawsTheButtsEndAsDrawDoes)
{
    cqTableScene s;
    ASSERT_TRUE(OpenAtTheSideRail(s));
    const Camera cameras[] = {{270, -3, 80}, {270, -3, 60}, {270, -3, 100}, {270, -10, 80},
                              {255, -3, 80}, {285, -6, 70}, {270, 0, 90}};
    for (const Camera& c : cameras) {
        SCOPED_TRACE(Name(c));
        Look(s, c);
        const std::vector<uint16_t> whole = DrawnAlone(s, [&] { s.stick.Draw(1); });
        const std::vector<uint16_t> cut = DrawnAlone(s, [&] { s.stick.DrawInside(nullptr, 0); });
        int first = 0;
        const int differing = Differing(whole, cut, first);
        EXPECT_GT(Drawn(whole), 150) << "the cue is not in the picture";
        EXPECT_EQ(differing, 0) << "pixels differ, the first at (" << first % s.display.m_Width << ", "
                                << first / s.display.m_Width << ") of the " << s.display.m_Width << "-wide picture";
    }
}

// Cameras round the cue ball, from within the cue to well behind it, and
// in front of the tip. Where the near plane cuts the cue, Draw leaves the
// faces turned away from the eye out only where they cannot show: drawn
// first, every one of them, under what Draw draws, they change no pixel.
// Some such cameras leave them out; others, from within the cue, need
// them (Draw draws them itself). (Where the plane does not cut the cue
// they are never drawn: the model's open tip may show a few pixels of
// them.)
TEST(StickDraw, FacesTurnedAwayAreLeftOutOnlyWhereTheyCannotShow)
{
    cqTableScene s;
    ASSERT_TRUE(OpenAtTheSideRail(s));
    int crossing = 0, leftOut = 0, shown = 0, showing = 0;
    for (int yaw = 0; yaw < 360; yaw += 30)
        for (int pitch : {0, -1, -3, -8, -20, -45})
            for (double distance : {1.5, 3.0, 8.0, 20.0, 40.0}) {
                const Camera c = {yaw, pitch, distance};
                SCOPED_TRACE(Name(c));
                Look(s, c);
                const std::vector<uint16_t> draw = DrawnAlone(s, [&] { s.stick.Draw(1); });
                const std::vector<uint16_t> under = DrawnAlone(s, [&] {
                    DrawEveryFace(s, true);
                    s.stick.Draw(1);
                });
                const std::vector<uint16_t> front = DrawnAlone(s, [&] { DrawEveryFace(s, false); });
                const bool crosses = s.stick.CrossesNearPlane(), inside = s.stick.InsideShows();
                crossing += crosses;
                leftOut += crosses && !inside;
                shown += inside;
                if (!crosses)
                    continue;
                int first = 0;
                showing += Differing(front, under, first) != 0;
                const int differing = Differing(draw, under, first);
                EXPECT_EQ(differing, 0) << "pixels of the faces turned away show, but Draw "
                                        << (inside ? "took them as seen" : "left them out") << "; the first at ("
                                        << first % s.display.m_Width << ", " << first / s.display.m_Width << ")";
            }
    EXPECT_GT(leftOut, 10) << "of " << crossing << " cameras where the near plane cuts the cue";
    EXPECT_GT(showing, 4) << "cameras that see the faces turned away";
    std::printf("%d cameras cut the cue: the turned faces left out by %d, drawn by %d (seen from %d)\n", crossing,
                leftOut, shown, showing);
}

// A model of flat quads, as .cqo bytes: each part its points and its
// quads (four points each, in the order drawn).
struct Quads {
    std::vector<std::array<int, 3>> points;   // whole radii
    std::vector<std::array<int, 4>> quads;
};
std::vector<uint8_t> FlatQuadModel(const std::vector<Quads>& parts)
{
    std::vector<uint8_t> b(256, 0);
    auto u16 = [&](int v) {
        b.push_back(static_cast<uint8_t>(v & 255));
        b.push_back(static_cast<uint8_t>(v >> 8 & 255));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u16(static_cast<int>(parts.size()));
    u16(0);
    for (const Quads& part : parts) {
        b.insert(b.end(), 16, 0);
        u32(static_cast<uint32_t>(24 * part.quads.size()));
        u16(static_cast<int>(part.points.size()));
        u16(4);   // flat quads
        u16(static_cast<int>(4 * part.quads.size()));
        u16(0);
        // Entries (e0, e1, e2, e3) are drawn as (e0, e2, e3, e1).
        for (const auto& q : part.quads)
            for (int e : {q[0], q[3], q[1], q[2]})
                u16(e);
        for (size_t f = 0; f < part.quads.size(); ++f) {
            const size_t at = b.size();
            b.insert(b.end(), 24, 0);
            b[at + 4] = static_cast<uint8_t>(60 + 60 * (f % 4));
            b[at + 5] = static_cast<uint8_t>(200 - 30 * f);
            b[at + 6] = 90;
        }
        for (const auto& p : part.points) {
            for (int c : p)
                u32(static_cast<uint32_t>(c * 0x10000));
            u32(0);
        }
    }
    return b;
}

// The six sides of the box from lo to hi, as quads over its eight corners
// (corner k at x = k & 1, y = k & 2, z = k & 4), turned as the display
// draws the faces it shows; `open` leaves out one side (-1 none; 0-5 for
// -x, +x, -y, +y, -z, +z).
Quads Box(std::array<int, 3> lo, std::array<int, 3> hi, int open)
{
    Quads q;
    for (int k = 0; k < 8; ++k)
        q.points.push_back({k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]});
    const std::array<int, 4> sides[6] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (int s = 0; s < 6; ++s)
        if (s != open)
            q.quads.push_back(sides[s]);
    return q;
}

// A model unlike the stick: a cup whose open side faces the eye, and
// beside the eye a box the near plane cuts off the screen. The cut shows
// nothing, but the cup's inside is seen through its open side: Draw draws
// the faces turned away, as drawing every one of them first shows.
TEST(StickDraw, AnOpenSideFacingTheEyeShowsTheInside)
{
    cqTableScene s;
    ASSERT_TRUE(OpenAtTheSideRail(s));
    // Straight down onto the cloth's middle from 20 radii (y grows
    // downwards): the eye at y = -20.
    const int32_t middle[3] = {0, 0, 0};
    s.SetOrbit(0, -0x10000, 20 * 0x10000, middle);
    s.pool->m_Scene.stickVisible = 0;
    s.view.m_Changed = 1;
    s.Render();
    cqModel m;
    m.Init(&s.display, nullptr);
    auto load = [&](const std::vector<Quads>& parts) {
        const std::vector<uint8_t> file = FlatQuadModel(parts);
        std::string err;
        EXPECT_EQ(m.LoadFromMemory(file.data(), file.size(), &err), 1) << err;
        ssDisplay::SetIdentity(&m.m_Matrix);
    };
    auto drawn = [&](bool turnedFirst) {
        return DrawnAlone(s, [&] {
            if (turnedFirst) {
                // Every face turned the other way, drawn first.
                s.display.SetTransform(ssTransformWorld, &m.m_Matrix);
                for (const cqModelPart& part : m.m_Parts) {
                    std::vector<ssFlatQuad> turned(static_cast<const ssFlatQuad*>(part.faces),
                                                   static_cast<const ssFlatQuad*>(part.faces) + part.faceCount);
                    for (ssFlatQuad& r : turned) {
                        std::reverse(r.index, r.index + 4);
                        std::reverse(r.colour, r.colour + 4);
                    }
                    s.display.DrawPrimitive(part.kind, 0, part.vertices, static_cast<int>(part.vertexCount),
                                            turned.data(), static_cast<int>(part.faceCount), 1, part.buffer);
                }
            }
            m.Draw(1);
        });
    };
    // The box closed, seen from outside: its faces turned towards the eye
    // are drawn (the corners' turn above is the display's).
    load({Box({-3, -3, -3}, {3, 3, 3}, -1)});
    ASSERT_GT(Drawn(drawn(false)), 500) << "the closed box is not drawn";
    ASSERT_FALSE(m.CrossesNearPlane());

    // Its top (-y, towards the eye) open, with a box beside the eye from
    // above it to below it.
    load({Box({-3, -3, -3}, {3, 3, 3}, 2), Box({6, -24, -1}, {8, -16, 1}, -1)});
    ASSERT_TRUE(m.CrossesNearPlane()) << "the box beside the eye does not cross the near plane";
    const std::vector<uint16_t> draw = drawn(false), under = drawn(true);
    int first = 0;
    EXPECT_GT(Drawn(under), Drawn(draw) / 2);
    EXPECT_EQ(Differing(draw, under, first), 0)
        << "the cup's inside not drawn, the first pixel missing at (" << first % s.display.m_Width << ", "
        << first / s.display.m_Width << ")";
    EXPECT_TRUE(m.InsideShows());
}

}  // namespace
