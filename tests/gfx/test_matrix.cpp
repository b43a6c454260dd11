// The display's 16.16 vector and matrix library.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "gfx/ssDisplay.h"

namespace {

// Raw 1.0 in 16.16 fixed point, so One / 2 is 0x8000 (0.5) and a tolerance of 2 raw units is
// 2/65536.
constexpr int32_t One = 0x10000;

ssMatrix Identity()
{
    ssMatrix m;
    ssDisplay::SetIdentity(&m);
    return m;
}

// The difference is taken in 64 bits so that two extreme int32 values cannot overflow it.
bool Near(int32_t a, int32_t b, int32_t tol) { return std::abs(int64_t(a) - b) <= tol; }

TEST(DisplayMatrix, PerspectiveInSinglePrecision)
{
    ssDisplay d;
    ssMatrix p;
    int focal = 0;
    d.m_Width = 240;
    d.m_Height = 320;
    d.m_Rotate = 1;
    // With a field of view of pi/2 the cotangent of half of it is 1, so m[0] is One and m[5] is
    // 4/3 (0x15555); m[10] is far/(far-near) = 600/596 (0x101B7) and m[14] is
    // -near*far/(far-near), about -4.027 (-0x406DF).
    d.MatrixPerspective(&p, 3.14159265f / 2.0f, 4.0f / 3.0f, 4.0f, 600.0f, &focal);
    EXPECT_EQ(p.m[0], 0x10000);
    EXPECT_EQ(p.m[5], 0x15555);
    EXPECT_EQ(p.m[10], 0x101B7);
    EXPECT_EQ(p.m[11], 0x10000);
    EXPECT_EQ(p.m[14], -0x406DF);
    EXPECT_EQ(p.m[15], 0x10000);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(p.m[i], 0) << i;
    // Rotation 1: the physical width shows the logical height.
    EXPECT_EQ(focal, 160);   // 1.3333 * 0.5 * 240
    // Landscape with no rotation describes the same view, so the focal length must not change.
    d.m_Rotate = 0;
    d.m_Width = 320;
    d.m_Height = 240;
    d.MatrixPerspective(&p, 3.14159265f / 2.0f, 4.0f / 3.0f, 4.0f, 600.0f, &focal);
    EXPECT_EQ(focal, 160);

    // Degenerate set-ups saturate instead of overflowing.
    d.MatrixPerspective(&p, 0.0f, 1.0f, 4.0f, 4.0f, &focal);
    // Near equal to far and a zero angle would divide by zero; the entries are pinned at the int32
    // limits instead.
    EXPECT_EQ(p.m[0], INT32_MAX);
    EXPECT_EQ(p.m[10], INT32_MAX);
    EXPECT_EQ(p.m[14], INT32_MIN);

    // SetPerspective fills the projection transform and invalidates the
    // products.
    d.m_VWidth = 320;
    d.m_VHeight = 240;
    // Set true beforehand so that the check below proves SetPerspective cleared it.
    d.m_TransformsValid = true;
    d.SetPerspective(3.14159265f / 2.0f, &focal);
    // A 320 x 240 virtual size yields the same entries as the explicit 4/3 aspect above.
    EXPECT_EQ(d.m_Transforms[ssTransformProjection].m[5], 0x15555);
    EXPECT_EQ(d.m_Transforms[ssTransformProjection].m[14], -0x406DF);
    EXPECT_FALSE(d.m_TransformsValid);
}

TEST(DisplayMatrix, Rotations)
{
    ssDisplay d;
    ssMatrix I = Identity(), m;
    const ssVector x = {One, 0, 0, One};
    ssVector r;
    d.MatrixRotateZ(&m, &I, 0x1921F);   // pi/2
    d.TransformVector(&r, &m, &x);
    // Fixed-point sine and cosine at pi/2 are not exact, hence the 2-unit tolerance.
    EXPECT_TRUE(Near(r.x, 0, 2)) << r.x;
    EXPECT_TRUE(Near(r.y, One, 2)) << r.y;
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(r.w, One);

    // X: y turns into z; Y: z turns into x.
    const ssVector y = {0, One, 0, One}, z = {0, 0, One, One};
    d.MatrixRotateX(&m, &I, 0x1921F);
    d.TransformVector(&r, &m, &y);
    EXPECT_TRUE(Near(r.z, One, 2) && Near(r.y, 0, 2));
    d.MatrixRotateY(&m, &I, 0x1921F);
    d.TransformVector(&r, &m, &z);
    EXPECT_TRUE(Near(r.x, One, 2) && Near(r.z, 0, 2));

    // Angle 0 leaves a matrix unchanged; the rotation goes in front.
    ssMatrix t = I;
    // The translation sits in m[12..14], the last row.
    t.m[12] = 5 * One;
    d.MatrixRotateZ(&m, &t, 0);
    EXPECT_EQ(0, memcmp(&m, &t, sizeof m));
    d.MatrixRotateZ(&m, &t, 0x1921F);
    EXPECT_EQ(m.m[12], 5 * One);   // R * T keeps T's translation row
}

TEST(DisplayMatrix, RotateXYZOverwritesItsInput)
{
    ssDisplay d;
    ssMatrix in = Identity(), out;
    const ssVector angles = {0x8000, 0x4000, 0x2000, 0};
    // Angles are 0.5, 0.25 and 0.125 radians in 16.16.
    d.MatrixRotateXYZ(&out, &in, &angles);

    // Rebuilding with Y, then X, then Z one at a time matches both the overwritten input and the
    // output, which pins the order of the angles.
    ssMatrix I = Identity(), ry, rxy, full;
    d.MatrixRotateY(&ry, &I, 0x4000);
    d.MatrixRotateX(&rxy, &ry, 0x8000);
    d.MatrixRotateZ(&full, &rxy, 0x2000);
    EXPECT_EQ(0, memcmp(&in, &rxy, sizeof in));    // Rx * Ry * in
    EXPECT_EQ(0, memcmp(&out, &full, sizeof out)); // Rz * Rx * Ry * in
}

TEST(DisplayMatrix, VectorOperations)
{
    ssDisplay d;
    const ssVector two = {2 * One, 0, 0, 0};
    // 2.0 is 2^17 raw, and 2^17 * 2^17 = 2^34 wraps to 0 in 32 bits.
    EXPECT_EQ(d.VectorDot(&two, &two), 0);   // 2^34 wraps
    const ssVector a = {3, 4, 5, 7}, b = {2, 3, 4, 1};
    // The result is the raw sum of the x, y and z products, with no 16.16 shift and w ignored: 3*2
    // + 4*3 + 5*4 = 38.
    EXPECT_EQ(d.VectorDot(&a, &b), 6 + 12 + 20);

    ssVector r;
    const ssVector ex = {One, 0, 0, 9}, ey = {0, One, 0, 9};
    d.VectorCross(&r, &ex, &ey);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, One);
    // The cross product's w is 0 whatever the inputs' w (9 here).
    EXPECT_EQ(r.w, 0);

    const ssVector p = {One, -One, One / 2, 2 * One}, q = {One / 2, One / 2, 4 * One, -One};
    d.VectorAdd(&r, &p, &q);
    EXPECT_EQ(r.x, One + One / 2);
    // Addition includes w: 2.0 + -1.0 = 1.0.
    EXPECT_EQ(r.w, One);
    d.VectorSubtract(&r, &p, &q);
    EXPECT_EQ(r.y, -One - One / 2);
    d.VectorMultiply(&r, &p, &q);
    // Componentwise 16.16 products: 1*0.5, -1*0.5, 0.5*4 and 2*-1.
    EXPECT_EQ(r.x, One / 2);
    EXPECT_EQ(r.y, -One / 2);
    EXPECT_EQ(r.z, 2 * One);
    EXPECT_EQ(r.w, -2 * One);
    // Products shift arithmetically: -1 * 0.5 (raw -1 * 0x8000) is -1.
    const ssVector tiny = {-1, 1, 0, 0};
    d.VectorScale(&r, &tiny, One / 2);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, 0);
    d.VectorClamp(&r, &p, -One / 2, One);
    EXPECT_EQ(r.x, One);
    EXPECT_EQ(r.y, -One / 2);
    EXPECT_EQ(r.z, One / 2);
    // Clamping covers w as well, so 2.0 comes back as 1.0.
    EXPECT_EQ(r.w, One);
    d.VectorCopy(&r, &q);
    EXPECT_EQ(r.z, 4 * One);

    const ssVector v = {3 * One, 0, 4 * One, 77};
    // Only x, y and z set the length (5 for 3, 0, 4); w is copied through.
    d.VectorNormalize(&r, &v);
    EXPECT_TRUE(Near(r.x, 0x9999, 1)) << r.x;   // 0.6
    EXPECT_TRUE(Near(r.z, 0xCCCC, 1)) << r.z;   // 0.8
    EXPECT_EQ(r.w, 77);
    const ssVector zero = {0, 0, 0, 5};
    // A zero-length vector yields zeros without dividing, and w is still kept.
    d.VectorNormalize(&r, &zero);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.w, 5);
}

TEST(DisplayMatrix, MultiplyTransposeInvertTranslate)
{
    ssDisplay d;
    ssMatrix a, b, c;
    for (int i = 0; i < 16; ++i) {
        // Entries of a run 0.25 to 4.0 and those of b cycle through -1, 0 and 1, so every term
        // differs.
        a.m[i] = (i + 1) * One / 4;
        b.m[i] = (i % 3 - 1) * One;
    }
    ssMatrix I = Identity();
    d.MatrixMultiply(&c, &a, &I);
    EXPECT_EQ(0, memcmp(&c, &a, sizeof c));
    d.MatrixMultiply(&c, &a, &b);
    int64_t s = 0;
    // Reference element row 1, column 2, with each product shifted before summing as
    // MatrixMultiply must do to match exactly.
    for (int k = 0; k < 4; ++k)
        s += (int64_t(a.m[1 * 4 + k]) * b.m[k * 4 + 2]) >> 16;
    EXPECT_EQ(c.m[1 * 4 + 2], s);
    // The product is right even when the output is an input.
    ssMatrix alias = a;
    d.MatrixMultiply(&alias, &alias, &b);
    EXPECT_EQ(0, memcmp(&alias, &c, sizeof c));

    d.MatrixTranspose(&c, &a);
    EXPECT_EQ(c.m[1], a.m[4]);
    EXPECT_EQ(c.m[14], a.m[11]);

    ssMatrix m = I;
    const ssVector t = {One, 2 * One, 3 * One, One};
    // All four components are added to the last row, so w goes from 1 to 2.
    d.MatrixTranslate(&m, &m, &t);
    EXPECT_EQ(m.m[12], One);
    EXPECT_EQ(m.m[14], 3 * One);
    EXPECT_EQ(m.m[15], 2 * One);

    // Rigid inversion keeps the 3x3 part (callers hand it the transposed
    // basis) and turns the translation row t into -(t x R).
    ssMatrix rot, rigid, inv;
    d.MatrixRotateY(&rot, &I, 0x6000);
    const ssVector move = {5 * One, -3 * One, 7 * One, 0};
    d.MatrixTranslate(&rigid, &rot, &move);
    // A stray value in m[3] that the inversion must reset to 0.
    rigid.m[3] = 123;
    d.MatrixInvertRigid(&inv, &rigid);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_EQ(inv.m[i], rigid.m[i]) << i;
    EXPECT_EQ(inv.m[3], 0);
    EXPECT_EQ(inv.m[15], One);
    for (int j = 0; j < 3; ++j) {
        int64_t t = 0;
        for (int k = 0; k < 3; ++k)
            t += (int64_t(rigid.m[12 + k]) * rigid.m[k * 4 + j]) >> 16;
        EXPECT_EQ(inv.m[12 + j], -t) << j;
    }
    // Inverting in place must give the same result as into a separate matrix.
    d.MatrixInvertRigid(&rigid, &rigid);   // in place
    EXPECT_EQ(0, memcmp(&rigid, &inv, sizeof inv));
}

TEST(DisplayMatrix, ProjectVectorAndLookAt)
{
    ssDisplay d;
    ssMatrix I = Identity();
    const ssVector v = {One, -2 * One, 3 * One, 2 * One};
    ssVector r;
    // x, y and z are divided by w = 2, and w itself is kept.
    d.ProjectVector(&r, &I, &v);
    EXPECT_EQ(r.x, One / 2);
    EXPECT_EQ(r.y, -One);
    EXPECT_EQ(r.z, 3 * One / 2);
    EXPECT_EQ(r.w, 2 * One);
    const ssVector w0 = {One, One, One, 0};
    d.ProjectVector(&r, &I, &w0);   // w of 0: left unprojected
    EXPECT_EQ(r.x, One);

    // A camera at (0, 0, -10) looking at the origin with y up: the origin
    // lands 10 units ahead on the view axis.
    const ssVector eye = {0, 0, -10 * One, One}, target = {0, 0, 0, One}, up = {0, One, 0, 0};
    ssMatrix view;
    d.LookAt(&view, &eye, &target, &up);
    const ssVector origin = {0, 0, 0, One};
    d.TransformVector(&r, &view, &origin);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // The camera is 10 units from the origin; fixed-point rounding of the basis allows a few raw
    // units of error.
    EXPECT_TRUE(Near(r.z, 10 * One, 4)) << r.z;
    EXPECT_EQ(r.w, One);
    const ssVector right = {One, 0, 0, One};
    d.TransformVector(&r, &view, &right);
    EXPECT_TRUE(Near(r.x, One, 2)) << r.x;

    // Rotated by zero angles it is the same view.
    ssMatrix same;
    const ssVector zero = {0, 0, 0, 0};
    const ssVector dir = {0, 0, 10 * One, 0};
    // eye + dir is the target used for LookAt, so with zero angles the matrices must be identical
    // bit for bit.
    d.LookTowardsRotated(&same, &eye, &dir, &up, &zero);
    EXPECT_EQ(0, memcmp(&same, &view, sizeof view));
}

TEST(DisplayMatrix, ViewportProjectionMapsDepthRange)
{
    ssDisplay d;
    ssMatrix m;
    d.BuildViewportProjection(&m, 2 * One, One, One, 160 * One, 120 * One, 0, One, 4 * One,
                              600 * One);
    ssVector r;
    const ssVector atNear = {One, 0, 4 * One, One}, atFar = {0, 0, 600 * One, One};
    // Depth 4 (near) should map to z 0 and depth 600 (far) to z One.
    d.ProjectVector(&r, &m, &atNear);
    // ProjectVector's 16.16 reciprocal of a large w is coarse (2^32 / 600.0
    // is 109.2), hence the tolerance.
    EXPECT_TRUE(Near(r.z, 0, 200)) << r.z;
    EXPECT_TRUE(Near(r.x, 160 * One + One / 2, 4)) << r.x;   // 2 * 1 / 4 + 160
    d.ProjectVector(&r, &m, &atFar);
    EXPECT_TRUE(Near(r.z, One, 200)) << r.z;
}

}  // namespace
