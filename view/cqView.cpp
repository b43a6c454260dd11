/*
 * Holds the orbit camera's state and turns it into the display's view transform. UpdateMatrix
 * builds the rotation and the target's translation with BuildMatrix, then adds the offsets and the
 * distance in view space, and Apply hands the matrix to the display. Orbit, Pan and SetTarget
 * rebuild and apply. SetDistance only stores the distance, Zoom edits the matrix's distance term
 * in place, and MoveTarget adjusts the offsets and distance without rebuilding. m_Dirty and
 * m_Changed are set for whoever reads the view.
 */
#include "view/cqView.h"

#include "base/FixedMath.h"
#include "gfx/ssDisplay.h"
#include "pool/cqPool.h"

namespace {

// Sine and cosine as 16.16.
void SinCos16(int32_t angle, int32_t& s, int32_t& c)
{
    // SinCos results carry 14 more fraction bits than 16.16, so the shift drops them.
    int32_t sc[2];
    SinCos(angle, sc);
    s = sc[0] >> 14;
    c = sc[1] >> 14;
}

// 16.16 product, floored.
int32_t Mul(int32_t a, int32_t b)
{
    // The product is taken in 64 bits to avoid overflow, and the arithmetic shift floors: Mul(-1,
    // 0x8000) is -1, not 0.
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

cqView::cqView() { ssDisplay::SetIdentity(&m_Matrix); }

void cqView::SetDisplay(ssDisplay* display)
{
    m_Display = display;
    UpdateMatrix();
}

int cqView::Orbit(const int32_t delta[3])
{
    const int64_t pitch = static_cast<int64_t>(m_Pitch) + delta[0];
    // Summed in 64 bits so that a large delta cannot overflow before the clamp. For example, -2048
    // + 5000 clamps to -384.
    m_Pitch = static_cast<int32_t>(pitch > -384 ? -384 : (pitch < -65536 ? -65536 : pitch));
    // Unsigned addition lets yaw and roll wrap modulo 2^32 without overflow.
    m_Yaw = static_cast<int32_t>(static_cast<uint32_t>(m_Yaw) + static_cast<uint32_t>(delta[1]));
    m_Roll = static_cast<int32_t>(static_cast<uint32_t>(m_Roll) + static_cast<uint32_t>(delta[2]));
    UpdateMatrix();
    Apply();
    return 0;
}

void cqView::BuildMatrix(ssMatrix* out, int32_t yaw, int32_t pitch, int32_t, const int32_t t[3])
{
    int32_t sy, cy, sp, cp;
    SinCos16(yaw, sy, cy);
    SinCos16(pitch, sp, cp);
    ssMatrix& m = *out;
    m(0, 0) = cy;
    m(0, 1) = Mul(sy, sp);
    m(0, 2) = Mul(sy, cp);
    m(0, 3) = 0;
    m(1, 0) = 0;
    m(1, 1) = cp;
    m(1, 2) = -sp;
    m(1, 3) = 0;
    m(2, 0) = -sy;
    m(2, 1) = Mul(cy, sp);
    m(2, 2) = Mul(cy, cp);
    m(2, 3) = 0;
    // w is t's component along the yaw-turned z axis. It makes the translation row t times the
    // rotation's rows, up to Mul's rounding.
    const int32_t w = Mul(sy, t[0]) + Mul(cy, t[2]);
    m(3, 0) = Mul(cy, t[0]) - Mul(sy, t[2]);
    m(3, 1) = Mul(t[1], cp) + Mul(w, sp);
    m(3, 2) = Mul(w, cp) - Mul(t[1], sp);
    m(3, 3) = ssFxOne;
}

void cqView::BuildTransform(ssMatrix* out, int32_t yaw, int32_t pitch, int32_t, const int32_t o[3])
{
    int32_t sy, cy, sp, cp;
    SinCos16(yaw, sy, cy);
    SinCos16(pitch, sp, cp);
    ssMatrix& m = *out;
    m(0, 0) = cy;
    m(0, 1) = 0;
    m(0, 2) = sy;
    m(0, 3) = 0;
    m(1, 0) = -Mul(sp, sy);
    m(1, 1) = cp;
    m(1, 2) = Mul(sp, cy);
    m(1, 3) = 0;
    m(2, 0) = -Mul(cp, sy);
    m(2, 1) = -sp;
    m(2, 2) = Mul(cp, cy);
    m(2, 3) = 0;
    // The translation row here is also the offset times the rotation's rows, with w shared between
    // columns 0 and 2.
    const int32_t w = Mul(o[1], sp) + Mul(o[2], cp);
    m(3, 0) = Mul(o[0], cy) - Mul(w, sy);
    m(3, 1) = Mul(o[1], cp) - Mul(o[2], sp);
    m(3, 2) = Mul(o[0], sy) + Mul(w, cy);
    m(3, 3) = ssFxOne;
}

int32_t cqView::EffectivePitch() const
{
    // Subtracted with unsigned arithmetic, so it wraps rather than overflows. It applies only when
    // following is on and a pool is set.
    if (m_FollowElevation && m_Pool)
        return static_cast<int32_t>(static_cast<uint32_t>(m_Pitch) - m_Pool->m_Match.elevation);
    return m_Pitch;
}

void cqView::Rebuild(bool followElevation)
{
    // The flag is restored afterwards, so the choice holds for this one rebuild.
    const uint8_t keep = m_FollowElevation;
    m_FollowElevation = followElevation ? 1 : 0;
    UpdateMatrix();
    Apply();
    m_FollowElevation = keep;
}

void cqView::UpdateMatrix()
{
    BuildMatrix(&m_Matrix, m_Yaw, EffectivePitch(), m_Roll, m_Target);
    // Added after the rotation, so the offsets and the distance act along the view's own axes.
    m_Matrix(3, 0) += m_OffsetX;
    m_Matrix(3, 1) += m_OffsetY;
    m_Matrix(3, 2) += m_Distance;
    m_Dirty = 1;
}

void cqView::Apply()
{
    // Without a display, only m_Changed is set.
    if (m_Display)
        m_Display->SetTransform(ssTransformView, &m_Matrix);
    m_Changed = 1;
}

void cqView::SetDistance(int32_t d)
{
    m_DefaultDistance = m_Distance = d;
    m_Changed = 1;
}

void cqView::Zoom(int32_t delta)
{
    // Zooming in needs a distance of at least 0x190001, and zooming out needs one below 0xB40000.
    // The test comes before the step, so a step can cross a limit: 0x190001 plus -0x10000 gives
    // 0x180001. The matrix's distance term is edited directly because UpdateMatrix adds the
    // distance last.
    const bool apply = delta < 0 ? m_Distance >= 0x190001 : m_Distance < 0xB40000;
    if (apply) {
        m_Distance += delta;
        m_Matrix(3, 2) += delta;
    }
    m_Dirty = 1;
    Apply();
}

void cqView::Pan(const int32_t delta[3])
{
    for (int i = 0; i < 3; ++i)
        m_Target[i] = static_cast<int32_t>(static_cast<uint32_t>(m_Target[i]) + static_cast<uint32_t>(delta[i]));
    const int32_t hw = m_Pool ? m_Pool->m_HalfWidth : 0x130000;
    const int32_t hl = m_Pool ? m_Pool->m_HalfLength : 0x260000;
    m_Target[0] = Clamp(m_Target[0], -hw, hw);
    m_Target[2] = Clamp(m_Target[2], -hl, hl);
    UpdateMatrix();
    m_Dirty = 1;
    Apply();
}

void cqView::SetTarget(const int32_t point[3])
{
    for (int i = 0; i < 3; ++i)
        m_Target[i] = point[i];
    UpdateMatrix();
    m_Dirty = 1;
    Apply();
}

void cqView::MoveTarget(const int32_t point[3])
{
    // The deltas are taken before the target is overwritten. The offsets and distance absorb them
    // turned into view axes; the matrix is not rebuilt here.
    const int32_t dx = point[0] - m_Target[0], dy = point[1] - m_Target[1], dz = point[2] - m_Target[2];
    for (int i = 0; i < 3; ++i)
        m_Target[i] = point[i];
    int32_t sy, cy, sp, cp;
    SinCos16(m_Yaw, sy, cy);
    SinCos16(EffectivePitch(), sp, cp);
    const int32_t u = Mul(cy, dz) + Mul(sy, dx);
    m_OffsetX -= Mul(dx, cy) - Mul(dz, sy);
    m_OffsetY -= Mul(dy, cp) + Mul(u, sp);
    m_Distance += Mul(dy, sp) - Mul(u, cp);
}

void cqView::OffsetToWorld(int32_t p[3]) const
{
    int32_t sy, cy;
    SinCos16(m_Yaw, sy, cy);
    const int32_t x = p[0], z = p[2];
    // Turns the x and z of a view-relative point by the yaw and adds the target; y is left
    // unchanged.
    p[0] = Mul(x, cy) + Mul(z, sy) + m_Target[0];
    p[2] = Mul(z, cy) - Mul(x, sy) + m_Target[2];
}

void cqView::RotateByYaw(int32_t p[3]) const
{
    int32_t sy, cy;
    SinCos16(m_Yaw, sy, cy);
    const int32_t x = p[0], z = p[2];
    p[0] = Mul(x, cy) + Mul(z, sy);
    p[2] = Mul(z, cy) - Mul(x, sy);
}
