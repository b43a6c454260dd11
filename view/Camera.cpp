// The game object's free camera record: the first aiming frame of a match
// and the clamped camera turns.
#include <cstring>
#include <initializer_list>

#include "base/FixedMath.h"
#include "pool/cqPool.h"

// Keeps the user view point less the camera position in scratch, and its length along forward in
// depth; RotateCameraClamped reads both.
void cqPool::UpdateTargetDelta()
{
    for (int k = 0; k < 3; ++k)
        m_Camera.scratch[k] = m_Camera.userView[k] - m_Camera.pos[k];
    m_Camera.depth = Dot3(m_Camera.scratch, m_Camera.forward);
}

void cqPool::SetAimFrameFromCamera()
{
    for (int k = 0; k < 3; ++k) {
        m_Match.aimFrame[k] = -m_Camera.side[k];
        m_Match.aimFrame[3 + k] = -m_Camera.up[k];
        m_Match.aimFrame[6 + k] = -m_Camera.forward[k];
    }
}

// Takes x and z of the flatter aim row (negated up when its y is smaller in magnitude, else
// forward) and divides them, shifted up 30 bits, by their length. A zero length zeroes aimDir
// instead of dividing.
void cqPool::UpdateAimDirection()
{
    const int32_t* up = m_Match.aimFrame + 3;
    const int32_t* fwd = m_Match.aimFrame + 6;
    const int32_t ay = up[1] < 0 ? -up[1] : up[1], fy = fwd[1] < 0 ? -fwd[1] : fwd[1];
    int32_t v[3];
    if (ay < fy) {
        v[0] = -up[0];
        v[2] = -up[2];
    } else {
        v[0] = fwd[0];
        v[2] = fwd[2];
    }
    v[1] = 0;
    const uint64_t len = Sqrt64(static_cast<uint64_t>(static_cast<int64_t>(v[0]) * v[0] + static_cast<int64_t>(v[2]) * v[2]));
    if (len == 0) {
        m_Match.aimDir[0] = m_Match.aimDir[1] = m_Match.aimDir[2] = 0;
        return;
    }
    m_Match.aimDir[0] = static_cast<int32_t>((static_cast<int64_t>(v[0]) << 30) / static_cast<int64_t>(len));
    m_Match.aimDir[1] = 0;
    m_Match.aimDir[2] = static_cast<int32_t>((static_cast<int64_t>(v[2]) << 30) / static_cast<int64_t>(len));
}

// Yaw turns all three rows about the vertical, pitch turns up with forward, and roll turns side
// with up; each row is renormalized. A pitch that goes too far is undone and retried at half.
void cqPool::RotateCameraClamped()
{
    for (;;) {
        int32_t rows[3][3], pos[3];
        std::memcpy(rows[0], m_Camera.forward, 12);
        std::memcpy(rows[1], m_Camera.up, 12);
        std::memcpy(rows[2], m_Camera.side, 12);
        std::memcpy(pos, m_Camera.pos, 12);
        // Rotates the pair a, b by sine sn and cosine cs, rounding the products down 30 bits.
        auto turn = [](int32_t a[3], int32_t b[3], int32_t sn, int32_t cs) {
            for (int k = 0; k < 3; ++k) {
                const int64_t x = a[k], y = b[k];
                a[k] = RoundShr30(x * cs - y * sn);
                b[k] = RoundShr30(x * sn + y * cs);
            }
            Normalize3(a);
            Normalize3(b);
        };
        if (m_Camera.pendingYaw) {
            SinCos(m_Camera.pendingYaw, m_Camera.sinCos);
            for (int32_t* row : {m_Camera.forward, m_Camera.up, m_Camera.side}) {
                const int64_t x = row[0], z = row[2];
                row[0] = RoundShr30(x * m_Camera.sinCos[1] - z * m_Camera.sinCos[0]);
                row[2] = RoundShr30(x * m_Camera.sinCos[0] + z * m_Camera.sinCos[1]);
                Normalize3(row);
            }
        }
        if (m_Camera.pendingPitch) {
            SinCos(m_Camera.pendingPitch, m_Camera.sinCos);
            turn(m_Camera.up, m_Camera.forward, m_Camera.sinCos[0], m_Camera.sinCos[1]);
        }
        if (m_Camera.pendingRoll) {
            SinCos(m_Camera.pendingRoll, m_Camera.sinCos);
            turn(m_Camera.side, m_Camera.up, m_Camera.sinCos[0], m_Camera.sinCos[1]);
        }
        // Keep the user view point at its depth.
        int32_t v[3];
        // With orthonormal rows, the sum below adds scratch back in world axes, less depth along
        // the new forward; scratch is not refreshed here.
        ToViewSpace(v);
        v[2] -= m_Camera.depth;
        for (int k = 0; k < 3; ++k)
            m_Camera.pos[k] += RoundShr30(static_cast<int64_t>(m_Camera.side[k]) * v[0] +
                                          static_cast<int64_t>(m_Camera.up[k]) * v[1] +
                                          static_cast<int64_t>(m_Camera.forward[k]) * v[2]);
        // 0x30000000 is 0.75 on the 2.30 scale. A pitch below -1 fails once forward's y drops
        // under it, and a positive pitch fails once up's y turns negative; pitches of -1 and 0
        // always pass.
        const bool tooLow = m_Camera.pendingPitch < -1 && m_Camera.forward[1] < 0x30000000;
        const bool tooHigh = m_Camera.pendingPitch >= 1 && m_Camera.up[1] < 0;
        if (!tooLow && !tooHigh)
            return;
        // The rollback restores the rows and the position, so yaw and roll reapply from the same
        // start; 5376 retries as 2688, 1344 and on down to 0.
        std::memcpy(m_Camera.forward, rows[0], 12);
        std::memcpy(m_Camera.up, rows[1], 12);
        std::memcpy(m_Camera.side, rows[2], 12);
        std::memcpy(m_Camera.pos, pos, 12);
        // Halve towards zero, so that the loop ends.
        m_Camera.pendingPitch /= 2;
    }
}

void cqPool::ResetTableView()
{
    m_Striker = 0;
    m_Camera.userView[0] = 0;
    m_Camera.userView[1] = 0;
    // The division comes first: a half length of 10 gives 10 / 4 = 2, so z is -6.
    m_Camera.userView[2] = -3 * (m_HalfLength / 4);
    // Presets: behind the -z end, looking along +z.
    m_Camera.presetPos[0] = 0;
    m_Camera.presetPos[1] = -0xA0000;
    m_Camera.presetPos[2] = -(m_HalfLength + 0x280000);
    std::memcpy(m_Camera.pos, m_Camera.presetPos, 12);
    std::memcpy(m_Camera.forward, m_Camera.presetForward, 12);
    std::memcpy(m_Camera.up, m_Camera.presetUp, 12);
    std::memcpy(m_Camera.side, m_Camera.presetSide, 12);
    m_Camera.pendingYaw = m_Camera.pendingRoll = 0;
    m_Camera.pendingPitch = 5376;
    // Sets scratch and depth from the preset pose before the two clamped turns read them.
    UpdateTargetDelta();
    RotateCameraClamped();
    RotateCameraClamped();
    std::memcpy(m_Camera.savedForward, m_Camera.forward, 12);
    std::memcpy(m_Camera.savedUp, m_Camera.up, 12);
    std::memcpy(m_Camera.savedSide, m_Camera.side, 12);
    // The aim frame must be set before UpdateAimDirection reads it.
    SetAimFrameFromCamera();
    UpdateAimDirection();
    SendLinkData(cqLinkAimDirection, m_Match.aimDir, 12);
    m_Match.viewWord = 2;
}
