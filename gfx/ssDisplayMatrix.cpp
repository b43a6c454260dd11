// The display's 16.16 vector and matrix library. Products are 64-bit and
// shifted arithmetically (towards minus infinity); sums add the shifted
// products and wrap at 32 bits. Rotation and perspective set-up use single
// precision floating point.
#include <climits>
#include <cmath>
#include <cstdint>

#include "gfx/ssDisplay.h"

namespace {

inline int32_t Mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// Wrapping 32-bit sum.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

// Truncated towards zero; out-of-range values (a field of view of 0, near
// equal to far) saturate instead of overflowing, NaN gives 0.
inline int32_t Saturate(float f)
{
    // Only NaN compares unequal to itself.
    if (f != f)
        return 0;
    // 2147483648.0f is exactly 2^31, the first positive value an int32_t can't hold.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Float to 16.16, e.g. 0.5 becomes 32768; infinities from a tan of 0 or a zero divisor land on the
// saturation bounds.
inline int32_t ToFixed(float f) { return Saturate(f * 65536.0f); }

inline void SinCos(int32_t angle, int32_t* s, int32_t* c)
{
    // The angle is 16.16 radians, so 0x10000 is one radian; both results come back as 16.16.
    float a = static_cast<float>(angle) / 65536.0f;
    *s = ToFixed(std::sin(a));
    *c = ToFixed(std::cos(a));
}

// Integer square root of a 64-bit value.
uint64_t ISqrt64(uint64_t v)
{
    // Digit-by-digit root: bit starts at the largest power of four not above v, and each step
    // settles one bit of the root. For v = 16, bit drops to 16, the first step takes it (v = 0, r
    // = 16) and the next two only halve r, giving 4.
    uint64_t r = 0, bit = uint64_t(1) << 62;
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

}  // namespace

// Row vector times matrix: out[j] sums in[i] * m[i*4 + j], so the translation in m[12..14] is
// weighted by v->w. The four shifted products are added in 64 bits and wrapped once.
void ssDisplay::TransformVector(ssVector* out, const ssMatrix* M, const ssVector* v)
{
    const int32_t in[4] = {v->x, v->y, v->z, v->w};
    int32_t r[4];
    for (int j = 0; j < 4; ++j) {
        int64_t s = 0;
        for (int i = 0; i < 4; ++i)
            s += Mul(in[i], M->m[i * 4 + j]);
        r[j] = Wrap(s);
    }
    *out = {r[0], r[1], r[2], r[3]};
}

// Row-major a * b; transforming a row vector by the result equals transforming it by a and then by
// b. Each element sums four shifted products before wrapping.
void ssDisplay::MatrixMultiply(ssMatrix* out, const ssMatrix* a, const ssMatrix* b)
{
    // A temporary keeps the product right even when out is a or b.
    ssMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            int64_t s = 0;
            for (int k = 0; k < 4; ++k)
                s += Mul(a->m[i * 4 + k], b->m[k * 4 + j]);
            r.m[i * 4 + j] = Wrap(s);
        }
    *out = r;
}

void ssDisplay::VectorCross(ssVector* out, const ssVector* a, const ssVector* b)
{
    // Built in a temporary so out may be a or b; the inputs' w are ignored and the result's w is
    // 0.
    ssVector r;
    r.x = Wrap(int64_t(Mul(a->y, b->z)) - Mul(a->z, b->y));
    r.y = Wrap(int64_t(Mul(a->z, b->x)) - Mul(a->x, b->z));
    r.z = Wrap(int64_t(Mul(a->x, b->y)) - Mul(a->y, b->x));
    r.w = 0;
    *out = r;
}

int32_t ssDisplay::VectorDot(const ssVector* a, const ssVector* b)
{
    // Plain 32-bit products of the raw values, wrapping.
    uint32_t s = uint32_t(a->x) * uint32_t(b->x) + uint32_t(a->y) * uint32_t(b->y) +
                 uint32_t(a->z) * uint32_t(b->z);
    return static_cast<int32_t>(s);
}

void ssDisplay::VectorNormalize(ssVector* out, const ssVector* in)
{
    // x, y, z scaled to unit length (16.16); w kept. A zero vector is copied.
    const int64_t x = in->x, y = in->y, z = in->z;
    // The squares are 32.32 and their root is 16.16. For (3.0, 4.0, 0) sq is 25 * 2^32, len is
    // 5.0, and x becomes 3*65536*65536 / (5*65536) = 39321, 0.6 truncated towards zero.
    uint64_t sq = uint64_t(x * x) + uint64_t(y * y) + uint64_t(z * z);  // 32.32
    uint64_t len = ISqrt64(sq);                                        // 16.16
    if (len == 0) {
        *out = *in;
        return;
    }
    const int64_t l = static_cast<int64_t>(len);
    ssVector r;
    r.x = static_cast<int32_t>(x * 65536 / l);
    r.y = static_cast<int32_t>(y * 65536 / l);
    r.z = static_cast<int32_t>(z * 65536 / l);
    r.w = in->w;
    *out = r;
}

void ssDisplay::MatrixTranspose(ssMatrix* out, const ssMatrix* in)
{
    // A temporary keeps an in-place transpose (out == in) correct.
    ssMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i * 4 + j] = in->m[j * 4 + i];
    *out = r;
}

// Keeps the upper 3x3 block as it stands, replaces the translation by minus the old translation
// times that block and forces the last column to (0, 0, 0, 1). In LookTowards the block's columns
// are the right, up and forward axes, so the new translation is -(eye·right, eye·up, eye·fwd).
void ssDisplay::MatrixInvertRigid(ssMatrix* out, const ssMatrix* in)
{
    ssMatrix r = *in;
    const int32_t t[3] = {in->m[12], in->m[13], in->m[14]};
    for (int j = 0; j < 3; ++j) {
        int64_t s = 0;
        for (int k = 0; k < 3; ++k)
            s += Mul(t[k], in->m[k * 4 + j]);
        r.m[12 + j] = Wrap(-s);
    }
    r.m[3] = r.m[7] = r.m[11] = 0;
    r.m[15] = ssFxOne;
    *out = r;
}

void ssDisplay::VectorAdd(ssVector* out, const ssVector* a, const ssVector* b)
{
    *out = {Wrap(int64_t(a->x) + b->x), Wrap(int64_t(a->y) + b->y), Wrap(int64_t(a->z) + b->z),
            Wrap(int64_t(a->w) + b->w)};
}

void ssDisplay::VectorSubtract(ssVector* out, const ssVector* a, const ssVector* b)
{
    *out = {Wrap(int64_t(a->x) - b->x), Wrap(int64_t(a->y) - b->y), Wrap(int64_t(a->z) - b->z),
            Wrap(int64_t(a->w) - b->w)};
}

void ssDisplay::VectorMultiply(ssVector* out, const ssVector* a, const ssVector* b)
{
    *out = {Mul(a->x, b->x), Mul(a->y, b->y), Mul(a->z, b->z), Mul(a->w, b->w)};
}

void ssDisplay::VectorScale(ssVector* out, const ssVector* v, int32_t s)
{
    *out = {Mul(v->x, s), Mul(v->y, s), Mul(v->z, s), Mul(v->w, s)};
}

void ssDisplay::MatrixTranslate(ssMatrix* out, const ssMatrix* in, const ssVector* v)
{
    // Adds v to the translation row componentwise, its w going into m[15].
    ssMatrix r = *in;
    r.m[12] = Wrap(int64_t(r.m[12]) + v->x);
    r.m[13] = Wrap(int64_t(r.m[13]) + v->y);
    r.m[14] = Wrap(int64_t(r.m[14]) + v->z);
    r.m[15] = Wrap(int64_t(r.m[15]) + v->w);
    *out = r;
}

void ssDisplay::VectorCopy(ssVector* out, const ssVector* in) { *out = *in; }
void ssDisplay::MatrixCopy(ssMatrix* out, const ssMatrix* in) { *out = *in; }
void ssDisplay::MatrixIdentity(ssMatrix* out) { SetIdentity(out); }

// The rotation goes in front of in, so a row vector is turned before in's own transform; for a row
// (x, y), x' = x*c - y*s and y' = x*s + y*c.
void ssDisplay::MatrixRotateZ(ssMatrix* out, const ssMatrix* in, int32_t angle)
{
    int32_t s, c;
    SinCos(angle, &s, &c);
    ssMatrix R;
    SetIdentity(&R);
    R.m[0] = c;
    R.m[1] = s;
    R.m[4] = -s;
    R.m[5] = c;
    MatrixMultiply(out, &R, in);
}

void ssDisplay::MatrixRotateX(ssMatrix* out, const ssMatrix* in, int32_t angle)
{
    int32_t s, c;
    SinCos(angle, &s, &c);
    ssMatrix R;
    SetIdentity(&R);
    R.m[5] = c;
    R.m[6] = s;
    R.m[9] = -s;
    R.m[10] = c;
    MatrixMultiply(out, &R, in);
}

void ssDisplay::MatrixRotateY(ssMatrix* out, const ssMatrix* in, int32_t angle)
{
    int32_t s, c;
    SinCos(angle, &s, &c);
    ssMatrix R;
    SetIdentity(&R);
    R.m[0] = c;
    R.m[2] = -s;
    R.m[8] = s;
    R.m[10] = c;
    MatrixMultiply(out, &R, in);
}

void ssDisplay::MatrixRotateXYZ(ssMatrix* out, ssMatrix* in, const ssVector* angles)
{
    // The angles are copied before any write. in is used as scratch and ends holding the Y-then-X
    // product; the result is Rz * Rx * Ry * in, so a row vector is turned about z, then x, then y,
    // then by in.
    const ssVector a = *angles;
    MatrixRotateY(out, in, a.y);
    MatrixRotateX(in, out, a.x);
    MatrixRotateZ(out, in, a.z);
}

void ssDisplay::VectorClamp(ssVector* out, const ssVector* in, int32_t lo, int32_t hi)
{
    // lo is tested first, so with lo > hi every value below lo becomes lo and every other value
    // becomes hi.
    auto clamp = [lo, hi](int32_t v) { return v < lo ? lo : (v > hi ? hi : v); };
    *out = {clamp(in->x), clamp(in->y), clamp(in->z), clamp(in->w)};
}

void ssDisplay::LookTowards(ssMatrix* out, const ssVector* eye, const ssVector* direction,
                            const ssVector* up)
{
    // right = up × direction, normalised, and the new up is forward × right. If up is parallel to
    // direction, right is zero and stays zero. The three are the rows of m; the transpose makes
    // them columns, adding eye gives the camera-to-world matrix, and MatrixInvertRigid turns that
    // into a matrix taking eye to the origin and direction to +z. Eye's w lands in m[15] and is
    // reset there.
    ssMatrix m;
    SetIdentity(&m);
    ssVector right, fwd, upv;
    VectorCross(&right, up, direction);
    VectorNormalize(&right, &right);
    VectorNormalize(&fwd, direction);
    VectorCross(&upv, &fwd, &right);
    const ssVector* rows[3] = {&right, &upv, &fwd};
    for (int i = 0; i < 3; ++i) {
        m.m[i * 4 + 0] = rows[i]->x;
        m.m[i * 4 + 1] = rows[i]->y;
        m.m[i * 4 + 2] = rows[i]->z;
    }
    ssMatrix t;
    MatrixTranspose(&t, &m);
    MatrixTranslate(&t, &t, eye);
    MatrixInvertRigid(out, &t);
}

void ssDisplay::LookTowardsRotated(ssMatrix* out, const ssVector* eye, const ssVector* direction,
                                   const ssVector* up, const ssVector* angles)
{
    // R = Rz * Ry * Rx, so a row vector is turned about z, then y, then x. R has no translation,
    // so each vector's w passes through unchanged.
    ssMatrix R;
    SetIdentity(&R);
    MatrixRotateX(&R, &R, angles->x);
    MatrixRotateY(&R, &R, angles->y);
    MatrixRotateZ(&R, &R, angles->z);
    ssVector e, d, u;
    TransformVector(&e, &R, eye);
    TransformVector(&d, &R, direction);
    TransformVector(&u, &R, up);
    LookTowards(out, &e, &d, &u);
}

void ssDisplay::Reserved39() {}
void ssDisplay::Reserved40() {}
void ssDisplay::Reserved41() {}

// A projection that scales x and y by the focal length and puts the view
// depth into w, combined with a viewport matrix: x/w = focal * xScale * x / d
// + xOffset, likewise y, and z/w running from zMin at d = near to zMax at
// d = far. All values 16.16.
void ssDisplay::BuildViewportProjection(ssMatrix* out, int32_t focal, int32_t xScale,
                                        int32_t yScale, int32_t xOffset, int32_t yOffset,
                                        int32_t zMin, int32_t zMax, int32_t nearZ, int32_t farZ)
{
    ssMatrix r = {};
    r.m[0] = Mul(focal, xScale);
    r.m[5] = Mul(focal, yScale);
    r.m[8] = xOffset;
    r.m[9] = yOffset;
    r.m[11] = ssFxOne;
    // z/w = a + b / d with a + b/near = zMin and a + b/far = zMax.
    const int64_t range = int64_t(farZ) - nearZ;
    if (range != 0) {
        // Solving both conditions gives b = (zMin - zMax) * near * far / (far - near) and a = zMax
        // - b / far; dzn is the shared term (zMin - zMax) * near / (far - near), kept in 128 bits.
        // With zMin 0, zMax 1.0, near 1.0 and far 3.0: dzn = -0.5, b = -1.5, a = 1.5, so d = 1
        // gives 0 and d = 3 gives 1.
        const __int128 dz = int64_t(zMin) - zMax;                        // 16.16
        const __int128 dzn = dz * nearZ / range;                         // 16.16
        const int64_t b = static_cast<int64_t>(dzn * farZ / 65536);      // 16.16
        const int64_t a = static_cast<int64_t>(__int128(zMax) - dzn);    // 16.16
        r.m[10] = Wrap(a);
        r.m[14] = Wrap(b);
    } else {
        // When near equals far, z/w is zMin at every depth.
        r.m[10] = zMin;
    }
    *out = r;
}

void ssDisplay::SetPerspective(float fov, int* focal)
{
    // A zero height falls back to a square aspect.
    float aspect = m_VHeight != 0 ? static_cast<float>(m_VWidth) / static_cast<float>(m_VHeight)
                                  : 1.0f;
    ssMatrix p;
    // Near 4 and far 600 are fixed here; SetTransform also marks the combined transforms out of
    // date.
    MatrixPerspective(&p, fov, aspect, 4.0f, 600.0f, focal);
    SetTransform(ssTransformProjection, &p);
}

void ssDisplay::MatrixPerspective(ssMatrix* out, float fov, float aspect, float nearZ, float farZ,
                                  int* focal)
{
    // xs is the cotangent of half the field of view, so a right angle gives 1.0, and ys scales it
    // by the aspect. With an input w of 1, z' = q*z - q*near, which is 0 at z = near; with near 4
    // and far 600, q is about 1.0067 and m[14] about -4.03.
    const float xs = 1.0f / std::tan(fov * 0.5f);
    const float ys = xs * aspect;
    const float q = farZ / (farZ - nearZ);
    ssMatrix r = {};
    r.m[0] = ToFixed(xs);
    r.m[5] = ToFixed(ys);
    r.m[10] = ToFixed(q);
    r.m[11] = ToFixed(1.0f);
    r.m[14] = ToFixed(-q * nearZ);
    r.m[15] = ToFixed(1.0f);
    *out = r;
    if (focal) {
        // Uses m_Width when m_Rotate is odd and m_Height otherwise; ys 1.0 on a side of 240 gives
        // 120.
        const int side = (m_Rotate & 1) ? m_Width : m_Height;
        *focal = Saturate(ys * 0.5f * static_cast<float>(side));
    }
}

// 2^32 / w is 1/w in 16.16, and the 128-bit product shifted by 16 divides x, y and z by w. For w =
// 2.0, r = 32768 and x = 3.0 becomes 1.5. w itself is kept, and when it is 0 the vector comes back
// undivided.
void ssDisplay::ProjectVector(ssVector* out, const ssMatrix* M, const ssVector* v)
{
    ssVector t;
    TransformVector(&t, M, v);
    if (t.w != 0) {
        const int64_t r = (int64_t(1) << 32) / t.w;
        auto scale = [r](int32_t c) {
            return static_cast<int32_t>(static_cast<int64_t>((static_cast<__int128>(c) * r) >> 16));
        };
        t.x = scale(t.x);
        t.y = scale(t.y);
        t.z = scale(t.z);
    }
    *out = t;
}

void ssDisplay::LookAt(ssMatrix* out, const ssVector* eye, const ssVector* target,
                       const ssVector* up)
{
    // The direction is target minus eye, w included.
    ssVector d;
    VectorSubtract(&d, target, eye);
    LookTowards(out, eye, &d, up);
}
