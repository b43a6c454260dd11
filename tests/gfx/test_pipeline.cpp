// The vertex pipeline: transform, outcodes, rotation of clip coordinates,
// vertex buffers, the transforms, the three clippers and the base indexed
// drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/ssDisplay.h"

namespace {

constexpr int32_t One = 0x10000;

bool Near(int32_t a, int32_t b, int32_t tol) { return std::abs(int64_t(a) - b) <= tol; }

// A display with a physical frame of w x h and a rotation, no device.
struct PipeDisplay : ssDisplay {
    std::vector<const ssScreenVertex*> drawn;
    PipeDisplay(int w = 320, int h = 240, int rotate = 0)
    {
        Init(nullptr, w, h, 16, nullptr);
        m_Rotate = rotate;
        m_VWidth = w > h ? w : h;
        m_VHeight = w > h ? h : w;
    }
    void DrawTriangle(const ssScreenVertex* a, const ssScreenVertex* b,
                      const ssScreenVertex* c) override
    {
        drawn.push_back(a);
        drawn.push_back(b);
        drawn.push_back(c);
    }
};

ssVertex Model(int32_t x, int32_t y, int32_t z)
{
    ssVertex v = {};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

ssMatrix Identity()
{
    ssMatrix m;
    ssDisplay::SetIdentity(&m);
    return m;
}

// A clip-space vertex with its outcode.
ssScreenVertex Clip(int32_t x, int32_t y, int32_t z, int32_t w, int32_t u = 0, int32_t v = 0)
{
    ssScreenVertex s = {};
    s.x = x;
    s.y = y;
    s.z = z;
    s.w = w;
    s.u = u;
    s.v = v;
    s.attr[0] = 0x1234;
    if (w == 0) {
        s.outcode = ssOutW0;
        return s;
    }
    if (x < -int64_t(w)) s.outcode |= ssOutLeft;
    else if (x > w) s.outcode |= ssOutRight;
    if (y < -int64_t(w)) s.outcode |= ssOutTop;
    else if (y > w) s.outcode |= ssOutBottom;
    if (z < -int64_t(w)) s.outcode |= ssOutNear;
    else if (z > w) s.outcode |= ssOutFar;
    return s;
}

TEST(DisplayPipeline, OutcodesOfTheTransform)
{
    PipeDisplay d;
    const ssMatrix I = Identity();   // w = 1.0
    struct Case { int32_t x, y, z; uint32_t code; };
    const Case cases[] = {
        {0, 0, 0, 0},
        {One, One, One, 0},                 // on every bound: inside
        {-One, -One, -One, 0},
        {One + 1, 0, 0, ssOutRight},
        {-One - 1, 0, 0, ssOutLeft},
        {0, -One - 1, 0, ssOutTop},
        {0, One + 1, 0, ssOutBottom},
        {0, 0, -One - 1, ssOutNear},
        {0, 0, One + 1, ssOutFar},
        {2 * One, -2 * One, 2 * One, ssOutRight | ssOutTop | ssOutFar},
    };
    for (const Case& c : cases) {
        ssVertex in = Model(c.x, c.y, c.z);
        ssScreenVertex out = {};
        ASSERT_EQ(d.TransformVertexArray(&out, &in, 1, &I), 1);
        EXPECT_EQ(out.outcode, c.code) << c.x << " " << c.y << " " << c.z;
        ssScreenVertex copy = out;
        copy.outcode = 0;
        EXPECT_EQ(d.OutcodeX(&copy) | d.OutcodeY(&copy),
                  c.code & (ssOutLeft | ssOutRight | ssOutTop | ssOutBottom));
    }
    // w = 0: bit 64 alone.
    ssMatrix flat = I;
    flat.m[15] = 0;
    ssVertex in = Model(5 * One, 5 * One, 5 * One);
    ssScreenVertex out = {};
    d.TransformVertexArray(&out, &in, 1, &flat);
    EXPECT_EQ(out.outcode, uint32_t(ssOutW0));
    EXPECT_EQ(d.TransformVertexArray(&out, &in, 0, &I), 0);
}

TEST(DisplayPipeline, ScreenOutcodeTests)
{
    PipeDisplay d;
    ssScreenVertex v = {};
    struct Case { int32_t sx, sy, zw; uint32_t code; };
    const Case cases[] = {
        {0, 0, 0, 0}, {One, One, One, 0}, {-One, -One, 0, 0},
        {One + 1, 0, 0, ssOutRight}, {-One - 1, 0, 0, ssOutLeft},
        {0, -One - 1, 0, ssOutTop}, {0, One + 1, 0, ssOutBottom},
        {0, 0, -1, ssOutNear}, {0, 0, One + 1, ssOutFar},
    };
    for (const Case& c : cases) {
        v.sx = c.sx;
        v.sy = c.sy;
        v.zw = c.zw;
        EXPECT_EQ(d.OutcodeScreen(&v), c.code) << c.sx << " " << c.sy << " " << c.zw;
        EXPECT_EQ(d.OutcodeFar(&v), c.code & ssOutFar);
        EXPECT_EQ(d.OutcodeScreenX(&v), c.code & (ssOutLeft | ssOutRight));
        EXPECT_EQ(d.OutcodeScreenY(&v), c.code & (ssOutTop | ssOutBottom));
    }
}

TEST(DisplayPipeline, ProjectionViewportAndCopies)
{
    PipeDisplay d;   // 320 x 240, rotation 0
    ssMatrix m = Identity();
    m.m[11] = One;   // w = z + 1
    ssVertex in[2] = {Model(One, -One / 2, One), Model(0, 0, 0)};
    in[0].attr[0] = 0xBEEF;
    in[0].attr[3] = 7;
    in[0].u = 3 * One;
    in[0].v = 4 * One;
    ssScreenVertex out[2] = {};
    d.TransformVertexArray(out, in, 2, &m);
    EXPECT_EQ(out[0].w, 2 * One);
    EXPECT_EQ(out[0].outcode, 0u);
    EXPECT_EQ(out[0].rhw, One / 2);
    EXPECT_EQ(out[0].zw, One / 2);
    EXPECT_EQ(out[0].sx, (160 + 80) * One);    // x/w 0.5
    EXPECT_EQ(out[0].sy, (120 - 30) * One);    // y/w -0.25
    EXPECT_EQ(out[0].attr[0], 0xBEEFu);
    EXPECT_EQ(out[0].attr[3], 7u);
    EXPECT_EQ(out[0].u, 3 * One);
    EXPECT_EQ(out[0].v, 4 * One);
    EXPECT_EQ(out[1].sx, 160 * One);
    EXPECT_EQ(out[1].sy, 120 * One);
    EXPECT_EQ(d.m_ProcessedVertices, out);

    // A vertex outside keeps the screen fields the block held.
    ssVertex far = Model(0, 0, 5 * One);
    out[1].sx = 12345;
    d.TransformVertexArray(&out[1], &far, 1, &m);
    EXPECT_EQ(out[1].outcode, 0u);   // z 5, w 6: inside
    far = Model(9 * One, 0, 0);
    out[1].sx = 12345;
    d.TransformVertexArray(&out[1], &far, 1, &m);
    EXPECT_EQ(out[1].outcode, uint32_t(ssOutRight));
    EXPECT_EQ(out[1].sx, 12345);
}

// The transform turns clip coordinates so that a logical position lands at
// the physical position the point mapping gives, at every rotation.
TEST(DisplayPipeline, RotationOfClipCoordinates)
{
    const ssMatrix I = Identity();
    for (int r = 0; r < 4; ++r) {
        const int W = (r & 1) ? 240 : 320, H = (r & 1) ? 320 : 240;
        PipeDisplay d(W, H, r);
        const int VW = 320, VH = 240;
        // Logical ndc (-0.5, 0.25): logical pixel (80, 150).
        ssVertex in = Model(-One / 2, One / 4, 0);
        ssScreenVertex out = {};
        d.TransformVertexArray(&out, &in, 1, &I);
        ASSERT_EQ(out.outcode, 0u);
        const int lx = VW / 4, ly = VH * 5 / 8;
        int px = lx, py = ly;
        if (r == 1) { px = ly; py = H - lx; }
        if (r == 2) { px = W - lx; py = H - ly; }
        if (r == 3) { px = W - ly; py = lx; }
        EXPECT_EQ(out.sx, px * One) << "rotation " << r;
        EXPECT_EQ(out.sy, py * One) << "rotation " << r;
    }
    // Rotation 1: the logical top-left corner is physical (0, H).
    PipeDisplay d(240, 320, 1);
    ssVertex tl = Model(-One, -One, 0);
    ssScreenVertex out = {};
    d.TransformVertexArray(&out, &tl, 1, &I);
    EXPECT_EQ(out.outcode, 0u);
    EXPECT_EQ(out.sx, 0);
    EXPECT_EQ(out.sy, 320 * One);
}

TEST(DisplayPipeline, VertexBuffers)
{
    PipeDisplay d;
    ssVertex model[3] = {Model(0, 0, 0), Model(One / 2, 0, 0), Model(0, One / 2, 0)};
    ssVertexBuffer* vb = nullptr;
    EXPECT_EQ(d.CreateVertexBuffer(3, 0, 5, 0, &vb), 0);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->count, 3u);
    EXPECT_EQ(vb->type, 5u);
    EXPECT_EQ(vb->key, nullptr);
    ssScreenVertex* data = nullptr;
    d.LockVertexBuffer(vb, 0, &data);
    EXPECT_EQ(data, vb->vertices);

    ssVertexBuffer* found = reinterpret_cast<ssVertexBuffer*>(1);
    EXPECT_EQ(d.FindVertexBuffer(model, &found), d.m_DefaultVertex);
    EXPECT_EQ(found, reinterpret_cast<ssVertexBuffer*>(1));   // untouched
    d.SetVertexBufferKey(vb, model);
    EXPECT_EQ(d.FindVertexBuffer(model, &found), vb->vertices);
    EXPECT_EQ(found, vb);

    const ssMatrix I = Identity();
    EXPECT_EQ(d.ProcessVertices(model, 3, &I), 1);
    EXPECT_EQ(d.m_ProcessedVertices, vb->vertices);
    EXPECT_EQ(vb->vertices[1].sx, (160 + 80) * One);

    // Resizing keeps the contents; an unknown buffer changes nothing.
    EXPECT_EQ(d.ResizeVertexBuffer(vb, 8), 0u);
    EXPECT_EQ(vb->count, 8u);
    EXPECT_EQ(vb->vertices[1].sx, (160 + 80) * One);
    ssVertexBuffer stranger = {2, 0, 0, nullptr, nullptr};
    EXPECT_EQ(d.ResizeVertexBuffer(&stranger, 5), 0x80000000u);
    EXPECT_EQ(stranger.count, 2u);

    // More vertices than the block holds: nothing is transformed.
    ssVertex loose[2] = {Model(0, 0, 0), Model(0, 0, 0)};
    EXPECT_EQ(d.ProcessVertices(loose, 2, &I), 0);
    EXPECT_EQ(d.ProcessVertices(loose, 1, &I), 1);   // the default block holds one
    EXPECT_EQ(d.ProcessVertices(model, 9, &I), 0);

    EXPECT_EQ(d.ReleaseVertexBuffers(), 0);
    EXPECT_EQ(d.m_VertexBufferCount, 0u);
    EXPECT_EQ(d.FindVertexBuffer(model, nullptr), d.m_DefaultVertex);
}

TEST(DisplayPipeline, TransformsAndStreamState)
{
    PipeDisplay d;
    ssMatrix w = Identity(), v = Identity(), p = Identity();
    w.m[12] = One;
    v.m[13] = 2 * One;
    p.m[0] = 2 * One;
    d.SetTransform(0, &w);
    d.SetTransform(1, &v);
    d.SetTransform(2, &p);
    d.SetTransform(7, &w);   // ignored, still invalidates
    EXPECT_FALSE(d.m_TransformsValid);
    d.UpdateTransforms();
    EXPECT_TRUE(d.m_TransformsValid);
    const ssMatrix& wvp = d.m_Transforms[3];
    EXPECT_EQ(wvp.m[12], 2 * One);   // (1 translated, scaled by 2)
    EXPECT_EQ(wvp.m[13], 2 * One);
    EXPECT_EQ(d.m_ViewProjection.m[0], 2 * One);
    d.SetTransform(3, &w);
    EXPECT_FALSE(d.m_TransformsValid);

    int dummy = 0;
    d.SetVertexFormat(0x42);
    d.SetStreamSource(1, &dummy, 48);
    d.SetIndices(&dummy, 9);
    EXPECT_EQ(d.m_Stream.vertexFormat, 0x42u);
    EXPECT_EQ(d.m_Stream.stride, 48u);
    EXPECT_EQ(d.m_Stream.indexCount, 9u);
    EXPECT_EQ(d.m_Stream.indexSize, 4u);
    EXPECT_EQ(d.m_Stream.processedCount, 0u);
    uint8_t block[332];
    for (int i = 0; i < 332; ++i)
        block[i] = uint8_t(i);
    d.SetShadeParams(block);
    EXPECT_EQ(d.m_ShadeParams[331], uint8_t(331));
}

TEST(DisplayPipeline, ProjectPoint)
{
    PipeDisplay d;
    d.m_RenderWidth = 320;
    d.m_RenderHeight = 240;
    ssMatrix m = Identity();
    m.m[11] = One;   // w = z + 1
    const ssVector v = {One / 2, -One / 4, One, One};
    int32_t sx = -1, sy = -1, sz = -1;
    int64_t w = 0;
    EXPECT_EQ(d.ProjectPoint(&v, &sx, &sy, &sz, &w, &m), &w);
    EXPECT_EQ(sx, 200 * One);   // (0.25 + 1) * 160
    EXPECT_EQ(sy, 105 * One);   // (-0.125 + 1) * 120
    EXPECT_EQ(sz, One / 2);
    EXPECT_EQ(w, int64_t(2) << 32);
    const ssVector behind = {0, 0, -2 * One, One};
    EXPECT_EQ(d.ProjectPoint(&behind, &sx, &sy, &sz, &w, &m), nullptr);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
}

// Polygons come back in logical pixels whatever the rotation.
TEST(DisplayPipeline, ProjectPolygonInLogicalPixels)
{
    ssVertex quad[4] = {Model(-One / 2, -One / 2, 0), Model(One / 2, -One / 2, 0),
                        Model(One / 2, One / 2, 0), Model(-One / 2, One / 2, 0)};
    ssVertex wide[4] = {Model(0, -One / 2, 0), Model(3 * One, -One / 2, 0),
                        Model(3 * One, One / 2, 0), Model(0, One / 2, 0)};
    ssVertex gone[4] = {Model(2 * One, 0, 0), Model(3 * One, 0, 0), Model(3 * One, One, 0),
                        Model(2 * One, One, 0)};
    std::vector<ssPoint> ref;
    for (int r = 0; r < 4; ++r) {
        PipeDisplay d((r & 1) ? 240 : 320, (r & 1) ? 320 : 240, r);
        const ssMatrix I = Identity();
        d.SetTransform(2, &I);
        for (ssVertex* model : {quad, wide, gone}) {
            ssVertexBuffer* vb = nullptr;
            d.CreateVertexBuffer(4, 0, 0, 0, &vb);
            d.SetVertexBufferKey(vb, model);
        }
        ssPoint pts[ssClipMaxVertices];
        ASSERT_EQ(d.ProjectPolygon(quad, 4, 0, 4, pts), 4);
        ASSERT_EQ(d.ProjectPolygon(wide, 4, 0, 4, pts + 4), 4);
        EXPECT_EQ(d.ProjectPolygon(gone, 4, 0, 4, pts + 8), 0);
        if (r == 0) {
            ref.assign(pts, pts + 8);
            EXPECT_EQ(ref[0], (ssPoint{80, 60}));
            EXPECT_EQ(ref[2], (ssPoint{240, 180}));
            EXPECT_EQ(ref[5].x, 320);   // clipped at the right edge
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            // Whole-pixel truncation in the other direction may move a
            // point by one.
            EXPECT_LE(std::abs(pts[i].x - ref[i].x), 1) << "rotation " << r << " point " << i;
            EXPECT_LE(std::abs(pts[i].y - ref[i].y), 1) << "rotation " << r << " point " << i;
        }
    }
}

// ---- Clippers ---------------------------------------------------------------------

using ClipFn = int (ssDisplay::*)(ssScreenVertex***, ssScreenVertex*, int);

struct ClipResult {
    std::vector<ssScreenVertex> v;
};

ClipResult RunClip(ssDisplay& d, ClipFn fn, std::vector<ssScreenVertex> in)
{
    std::vector<ssScreenVertex> room(in.size() + ssClipMaxAdded + 1);
    for (size_t i = 0; i < in.size(); ++i)
        room[i] = in[i];
    ssScreenVertex sentinel = {};
    sentinel.x = 0x5A5A5A5A;
    room.back() = sentinel;
    ssScreenVertex** out = nullptr;
    int n = (d.*fn)(&out, room.data(), int(in.size()));
    EXPECT_EQ(room.back().x, 0x5A5A5A5A) << "wrote past the room";
    ClipResult r;
    for (int i = 0; i < n; ++i)
        r.v.push_back(*out[i]);
    return r;
}

TEST(DisplayClip, NearPlaneMakesAQuadSameBothWays)
{
    PipeDisplay d;
    // Vertex 0 behind the near plane (z < -w).
    const ssScreenVertex a = Clip(0, 0, -3 * One, One, 0, 0);
    const ssScreenVertex b = Clip(One / 2, 0, One / 2, One, 8 * One, 0);
    const ssScreenVertex c = Clip(0, One / 2, One / 2, One, 0, 8 * One);
    for (ClipFn fn : {&ssDisplay::ClipPolygonHomogeneous, &ssDisplay::ClipPolygonNear,
                      &ssDisplay::ClipPolygonScreen}) {
        ClipResult fwd = RunClip(d, fn, {a, b, c});
        ClipResult back = RunClip(d, fn, {c, b, a});
        ASSERT_EQ(fwd.v.size(), 4u);
        ASSERT_EQ(back.v.size(), 4u);
        // Forwards: new(a-b), b, c, new(c-a); backwards: c, b, new(b-a),
        // new(a-c). Every output vertex of one walk is in the other.
        auto same = [](const ssScreenVertex& p, const ssScreenVertex& q) {
            return p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w && p.sx == q.sx &&
                   p.sy == q.sy && p.u == q.u && p.v == q.v;
        };
        EXPECT_TRUE(same(fwd.v[0], back.v[2]));
        EXPECT_TRUE(same(fwd.v[3], back.v[3]));
        EXPECT_TRUE(same(fwd.v[1], back.v[1]));
        // The new vertices lie on the near plane (z and w interpolated
        // apart may miss it by one unit).
        EXPECT_LE(std::abs(int64_t(fwd.v[0].z) + fwd.v[0].w), 1);
        EXPECT_LE(std::abs(int64_t(fwd.v[3].z) + fwd.v[3].w), 1);
        EXPECT_EQ(fwd.v[0].attr[0], 0x1234u);
    }
    // The Near clipper interpolates u and v; the Screen clipper does not.
    ClipResult nearR = RunClip(d, &ssDisplay::ClipPolygonNear, {a, b, c});
    ClipResult scr = RunClip(d, &ssDisplay::ClipPolygonScreen, {a, b, c});
    EXPECT_GT(nearR.v[0].u, 0);             // between a's 0 and b's 8.0
    EXPECT_LT(nearR.v[0].u, 8 * One);
    EXPECT_EQ(scr.v[0].u, b.u);             // the inside vertex's
}

// Clipping a polygon against each side plane, and its mirror image against
// the opposite plane, gives mirrored results.
TEST(DisplayClip, MirroredInputsGiveMirroredOutputs)
{
    PipeDisplay d;
    const int32_t W = 320 * One, H = 240 * One;
    for (ClipFn fn : {&ssDisplay::ClipPolygonHomogeneous, &ssDisplay::ClipPolygonNear,
                      &ssDisplay::ClipPolygonScreen}) {
        for (int axis = 0; axis < 2; ++axis) {
            // Crosses the +x (or +y) plane at w = 1.3.
            std::vector<ssScreenVertex> poly, mirror;
            const int32_t pts[3][2] = {{One / 3, One / 7}, {2 * One, One / 5}, {One / 2, One / 2}};
            for (const auto& p : pts) {
                int32_t x = axis == 0 ? p[0] : p[1];
                int32_t y = axis == 0 ? p[1] : p[0];
                poly.push_back(Clip(x, y, One / 2, One + One * 3 / 10, x, y));
                if (axis == 0)
                    mirror.push_back(Clip(-x, y, One / 2, One + One * 3 / 10, -x, y));
                else
                    mirror.push_back(Clip(x, -y, One / 2, One + One * 3 / 10, x, -y));
            }
            ClipResult r = RunClip(d, fn, poly);
            ClipResult m = RunClip(d, fn, mirror);
            ASSERT_EQ(r.v.size(), 4u);
            ASSERT_EQ(m.v.size(), r.v.size());
            // Products round towards minus infinity, so a mirrored value
            // may differ by one unit of the normalised coordinate, which
            // the viewport scales by the half size (160 or 120).
            for (size_t i = 0; i < r.v.size(); ++i) {
                if (axis == 0) {
                    EXPECT_TRUE(Near(r.v[i].sx, W - m.v[i].sx, 2 * 160)) << i;
                    EXPECT_TRUE(Near(r.v[i].sy, m.v[i].sy, 2 * 120)) << i;
                } else {
                    EXPECT_TRUE(Near(r.v[i].sy, H - m.v[i].sy, 2 * 120)) << i;
                    EXPECT_TRUE(Near(r.v[i].sx, m.v[i].sx, 2 * 160)) << i;
                }
            }
            // The clipped edge lies on the screen edge.
            bool onEdge = false;
            for (const ssScreenVertex& v : r.v)
                onEdge |= axis == 0 ? v.sx == W : v.sy == H;
            EXPECT_TRUE(onEdge);
        }
    }
}

TEST(DisplayClip, InsideOutsideAndIndexList)
{
    PipeDisplay d;
    const ssMatrix I = Identity();
    ssVertex model[3] = {Model(-One / 2, -One / 2, 0), Model(One / 2, -One / 2, 0),
                         Model(0, One / 2, 0)};
    ssScreenVertex tv[3 + ssClipMaxAdded];
    d.TransformVertexArray(tv, model, 3, &I);
    ssScreenVertex copy[3 + ssClipMaxAdded];
    std::memcpy(copy, tv, sizeof copy);
    ssScreenVertex** out = nullptr;
    for (ClipFn fn : {&ssDisplay::ClipPolygonHomogeneous, &ssDisplay::ClipPolygonNear,
                      &ssDisplay::ClipPolygonScreen}) {
        std::memcpy(copy, tv, sizeof copy);
        ASSERT_EQ((d.*fn)(&out, copy, 3), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(out[i]->sx, tv[i].sx);
            EXPECT_EQ(out[i]->sy, tv[i].sy);
            EXPECT_EQ(d.m_ClipIndices[i], i);
        }
        EXPECT_EQ(d.m_ClipIndexCount, 3);
    }
    // Wholly beyond one plane: nothing.
    ssScreenVertex gone[3 + ssClipMaxAdded] = {Clip(2 * One, 0, 0, One), Clip(3 * One, One, 0, One),
                                               Clip(2 * One, -One, 0, One)};
    EXPECT_EQ(d.ClipPolygonHomogeneous(&out, gone, 3), 0);
    EXPECT_EQ(d.m_ClipIndexCount, 0);

    // The index list names positions in the caller's array, new ones after
    // the inputs.
    ssScreenVertex cross[3 + ssClipMaxAdded] = {Clip(0, 0, 0, One), Clip(2 * One, 0, 0, One),
                                                Clip(0, One / 2, 0, One)};
    int n = d.ClipPolygonHomogeneous(&out, cross, 3);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(d.m_ClipIndices[0], 0);
    EXPECT_EQ(d.m_ClipIndices[1], 3);
    EXPECT_EQ(d.m_ClipIndices[2], 4);
    EXPECT_EQ(d.m_ClipIndices[3], 2);
}

TEST(DisplayClip, BoundsAndDegenerateInput)
{
    PipeDisplay d;
    ssScreenVertex** out = nullptr;
    // A vertex with w = 0 in a projecting clipper: nothing.
    ssScreenVertex w0[3 + ssClipMaxAdded] = {Clip(0, 0, 0, 0), Clip(One, 0, 0, One),
                                             Clip(0, One, 0, One)};
    w0[0].outcode = 0;
    EXPECT_EQ(d.ClipPolygonNear(&out, w0, 3), 0);
    EXPECT_EQ(d.ClipPolygonHomogeneous(&out, w0, 3), 0);

    // More input than the lists can take: refused.
    std::vector<ssScreenVertex> many(ssClipMaxInput + 1 + ssClipMaxAdded, Clip(0, 0, 0, One));
    EXPECT_EQ(d.ClipPolygonScreen(&out, many.data(), ssClipMaxInput + 1), 0);
    EXPECT_EQ(d.ClipPolygonScreen(&out, many.data(), 0), 0);

    // A zigzag polygon crossing the right plane many times would need more
    // new vertices than the room after it: refused without writing past it.
    std::vector<ssScreenVertex> zig;
    for (int i = 0; i < 12; ++i)
        zig.push_back(Clip((i & 1) ? 2 * One : One / 2, -One / 2 + i * One / 12, 0, One));
    ClipResult r = RunClip(d, &ssDisplay::ClipPolygonHomogeneous, zig);
    EXPECT_EQ(r.v.size(), 0u);

    // Two-vertex lines go through the same clippers.
    ClipResult line = RunClip(d, &ssDisplay::ClipPolygonScreen,
                              {Clip(0, 0, 0, One), Clip(2 * One, 0, 0, One)});
    ASSERT_EQ(line.v.size(), 3u);
    EXPECT_EQ(line.v[1].sx, 320 * One);
}

// ---- Base indexed drawing --------------------------------------------------------

TEST(DisplayPipeline, IndexedDrawingRejectsClipsAndFans)
{
    PipeDisplay d;
    ssMatrix p = Identity();
    d.SetTransform(2, &p);
    ssVertex model[9] = {
        // inside
        Model(0, 0, 0), Model(One / 2, 0, 0), Model(0, One / 2, 0),
        // beyond the far plane
        Model(0, 0, 2 * One), Model(One / 2, 0, 2 * One), Model(0, One / 2, 3 * One),
        // crossing the right edge
        Model(0, 0, 0), Model(3 * One, 0, 0), Model(0, One / 2, 0),
    };
    ssVertexBuffer* vb = nullptr;
    d.CreateVertexBuffer(9, 0, 0, 0, &vb);
    d.SetVertexBufferKey(vb, model);
    const uint32_t idx[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 99};
    d.SetStreamSource(0, model, sizeof(ssVertex));
    d.SetIndices(idx, 12);
    d.DrawIndexedPrimitive(1, 0, 9, 0, 4);
    EXPECT_TRUE(d.m_TransformsValid);
    EXPECT_EQ(d.m_Stream.processedCount, 9u);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(vb->vertices[i].outcode, uint32_t(ssOutFar));
    // One inside, none beyond far, two fan triangles for the clipped quad,
    // none for the out-of-range index.
    ASSERT_EQ(d.drawn.size(), 9u);
    EXPECT_EQ(d.drawn[0], &vb->vertices[0]);
    EXPECT_EQ(d.drawn[3]->sx, vb->vertices[6].sx);
    EXPECT_EQ(d.drawn[4]->sx, 320 * One);

    // More primitives than indices: stops at the end of the list.
    d.drawn.clear();
    d.DrawIndexedPrimitive(1, 0, 9, 9, 5);
    EXPECT_TRUE(d.drawn.empty());
}

}  // namespace
