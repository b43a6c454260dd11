// The cue stick's placement: its outline in table coordinates, the point
// where the tip will strike the cue ball and the cue ball's turn that shows
// that point; and the stroke defaults of a new shot.
#include "base/FixedMath.h"
#include "pool/cqPool.h"

// Builds the cue stick's outline once, as five hexagonal rings along the cue's axis plus eight
// direction points, into m_StickOutline. PlaceStick reads that outline, so InitStickOutline must
// run first. PlaceStick tilts each point by the elevation and turns it by the aim direction. It
// shifts the ring points by the tip offset and draw-back and anchors them at the cue ball (layout
// entry 0). It then finds where the tip meets the ball and writes the ball's quaternion so that
// point shows.
void cqPool::InitStickOutline()
{
    struct Ring {
        int32_t r, z;
    };
    // Each ring holds a hexagon radius r and a distance z along the axis. Five rings of six
    // corners fill entries 0 to 29.
    const Ring rings[5] = {{0x8000, 3320320}, {26038, 0x20E400}, {12743, 0x10000}, {12339, 0x2000}, {12288, 0}};
    int k = 0;
    for (const Ring& ring : rings) {
        // h = r x sqrt(3) / 2
        const int32_t h = static_cast<int32_t>((static_cast<int64_t>(ring.r) * 56756) >> 16);
        const int32_t pts[6][2] = {{-ring.r / 2, -h}, {ring.r / 2, -h}, {ring.r, 0},
                                   {ring.r / 2, h},   {-ring.r / 2, h}, {-ring.r, 0}};
        for (const auto& p : pts) {
            m_StickOutline[k][0] = p[0];
            m_StickOutline[k][1] = p[1];
            m_StickOutline[k][2] = ring.z;
            ++k;
        }
    }
    // Direction points: the cue's axis and its sideways and upward axes.
    const int32_t dirs[8][3] = {{0, 0, 0x10000}, {0, 0, -0x10000}, {0x10000, 0, 0}, {-0x10000, 0, 0},
                                {0, 0x10000, 0}, {0, -0x10000, 0}, {0, 0, 0x20000}, {0, 0, 0x80000}};
    // The direction points fill entries 30 to 37.
    for (const auto& d : dirs) {
        for (int i = 0; i < 3; ++i)
            m_StickOutline[k][i] = d[i];
        ++k;
    }
}

void cqPool::PlaceStick()
{
    int32_t sc[2];
    SinCos(static_cast<int32_t>(m_Match.elevation), sc);
    const int32_t s = sc[0], c = sc[1];
    const int32_t dx = m_Match.aimDir[0], dz = m_Match.aimDir[2];
    const int32_t bx = m_Layout[0].pos[0], bz = m_Layout[0].pos[2];
    // There are 30 ring points and 8 direction points. Only the ring points get the tip offset,
    // draw-back and ball position, so the direction points stay pure directions.
    for (int k = 0; k < 38; ++k) {
        const bool ring = k < 30;
        const int32_t x = m_StickOutline[k][0] + (ring ? m_Match.tip[0] : 0);
        const int32_t y = m_StickOutline[k][1] + (ring ? m_Match.tip[1] : 0);
        const int32_t z = m_StickOutline[k][2] + (ring ? m_Match.drawBack : 0);
        // This tilts y and z by the elevation. The two lines below then turn the result in the x–z
        // plane by the aim direction.
        const int32_t y2 = RoundShr30(static_cast<int64_t>(y) * c - static_cast<int64_t>(z) * s);
        const int32_t z2 = RoundShr30(static_cast<int64_t>(y) * s + static_cast<int64_t>(z) * c);
        m_StickPoints[k][0] = RoundShr30(static_cast<int64_t>(z2) * dx + static_cast<int64_t>(x) * dz) + (ring ? bx : 0);
        m_StickPoints[k][1] = y2;
        m_StickPoints[k][2] = RoundShr30(static_cast<int64_t>(z2) * dz - static_cast<int64_t>(x) * dx) + (ring ? bz : 0);
    }
    // Flags the cue ball as changed, because its quaternion is rewritten below.
    m_Layout[0].changed = 1;

    // Contact point of the tip on the cue ball.
    const int64_t tx = m_Match.tip[0], ty = m_Match.tip[1];
    // The tip offset lies on the ball's face, with a radius of 0x10000. The depth is sqrt(2^32 −
    // tx² − ty²), clamped to 0 when the offset leaves the ball. With tx = ty = 0 the depth is
    // 0x10000.
    const int64_t rest = (int64_t{1} << 32) - tx * tx - ty * ty;
    const int64_t r = Sqrt64(static_cast<uint64_t>(rest > 0 ? rest : 0));
    const int32_t a = RoundShr30(ty * s + r * c);
    const int32_t y = RoundShr30(r * s - ty * c);
    const int32_t x = RoundShr30(static_cast<int64_t>(a) * dx + tx * dz);
    const int32_t z = RoundShr30(static_cast<int64_t>(a) * dz - tx * dx);

    // The turn that brings the ball's pole onto the contact point.
    const int64_t hz = (static_cast<int64_t>(z) - 0x10000) / 2, hy = y / 2, hx = x / 2;
    const int64_t d = Sqrt64(static_cast<uint64_t>(hz * hz + hy * hy + hx * hx));
    // Adding 1 to d avoids a division by zero when the contact point is the pole. In that case the
    // numerator is also 0, so w = 0.
    const int32_t w = static_cast<int32_t>(((0x10000 - static_cast<int64_t>(z)) << 29) / (d + 1));
    const int64_t w2 = static_cast<int64_t>(w) * w;
    const int64_t one60 = int64_t{1} << 60;
    // sn is sqrt(2^60 − w²), kept at 0 if w² exceeds 2^60.
    const int32_t sn = static_cast<int32_t>(Sqrt64(static_cast<uint64_t>(w2 < one60 ? one60 - w2 : 0)));
    const int64_t L = Sqrt64(static_cast<uint64_t>(static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y));
    int32_t* q = m_Layout[0].quat;
    q[0] = w;
    // When L is zero the contact point lies on the z axis, so the x axis serves as the turn's
    // axis.
    if (L == 0) {
        q[1] = sn;
        q[2] = 0;
        q[3] = 0;
    } else {
        // Scaling (x, y) to unit length at 2^30 gives the axis (y, −x, 0), which is perpendicular
        // to both the pole and the contact point.
        const int32_t yl = static_cast<int32_t>((static_cast<int64_t>(y) << 30) / L);
        const int32_t xl = static_cast<int32_t>((static_cast<int64_t>(x) << 30) / L);
        q[1] = MulShrS30(yl, sn);
        q[2] = -MulShrS30(xl, sn);
        q[3] = 0;
    }
}

// Starts a new shot: it sets the striker to 0 and the control state to 2, then restores the stroke
// defaults through ResetStroke.
void cqPool::ResetShotState()
{
    m_Striker = 0;
    m_ControlState = 2;
    ResetStroke();
}
