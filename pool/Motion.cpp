// Ball motion: the cue strike, the five motion laws, the orientation
// update, the state changes and the first frame of a shot.
#include <cstring>

#include "pool/PoolMath.h"
#include "pool/cqPool.h"

using namespace cqm;

namespace cqm {

// Rotates q0 by angle about the unit axis (2.30) by forming the rotation quaternion r = (cos h,
// sin h * axis) and taking the product r * q0, each term rounded back to 2.30.
void RotateQuat(const int32_t q0[4], int64_t angle, const int32_t axis[3], int32_t out[4]) {
    // Half angle in turn units: angle * 2^17 / 2pi, so that 0x40000 is a
    // full turn of the doubled value.
    const int64_t num = angle * 131072;
    const int32_t h = static_cast<int32_t>(num / 411774);
    int32_t sc[2];
    SinCos(h, sc);
    const int64_t r0 = sc[1];
    const int64_t r1 = MulShrS30(sc[0], axis[0]);
    const int64_t r2 = MulShrS30(sc[0], axis[1]);
    const int64_t r3 = MulShrS30(sc[0], axis[2]);
    const int64_t w = q0[0], x = q0[1], y = q0[2], z = q0[3];
    int32_t res[4];
    res[0] = RoundShr30(r0 * w - r1 * x - r2 * y - r3 * z);
    res[1] = RoundShr30(r0 * x + r1 * w + r2 * z - r3 * y);
    res[2] = RoundShr30(r0 * y - r1 * z + r2 * w + r3 * x);
    res[3] = RoundShr30(r0 * z + r1 * y - r2 * x + r3 * w);
    // The result is built in res before the copy, so out may be the same array as q0.
    std::memcpy(out, res, sizeof res);
}

// Rescales q to length 0x40000000 (1.0 in 2.30) by dividing each component by the integer square
// root of the sum of squares; for example, (0x40100000, 0, 0, 0) has len 0x40100000 and becomes
// (0x40000000, 0, 0, 0).
void NormalizeQuat(int32_t q[4]) {
    uint64_t sum = 0;
    for (int i = 0; i < 4; ++i) sum += static_cast<uint64_t>(int64_t(q[i]) * q[i]);
    const uint32_t len = Sqrt64(sum);
    // A zero quaternion cannot be rescaled, so it becomes the identity rotation.
    if (len == 0) {
        q[0] = 0x40000000;
        q[1] = q[2] = q[3] = 0;
        return;
    }
    for (int i = 0; i < 4; ++i) q[i] = static_cast<int32_t>((int64_t(q[i]) * 0x40000000) / len);
}

}  // namespace cqm

// ---------------------------------------------------------------------------
// The first frame of a shot.

void cqPool::LoadRingFromLayout(int32_t power) {
    m_StrikePower = power;
    m_NoReplay = 1;
    m_SimTime = 0;
    m_HandledBytes = 0;
    m_FrameStart[0] = 0;
    // Fills frame 0 of the ring; the memset leaves speed, spin, dir and axis zero, so every ball
    // starts still.
    cqBallState* f = m_Ring;
    for (int i = 0; i < 16; ++i) {
        cqBallState& s = f[i];
        std::memset(&s, 0, sizeof s);
        // Any layout state other than off-table becomes rest.
        s.state = m_Layout[i].state == cqStateOffTable ? cqStateOffTable : cqStateRest;
        std::memcpy(s.pos, m_Layout[i].pos, sizeof s.pos);
        std::memcpy(s.quat, m_Layout[i].quat, sizeof s.quat);
        // Each rotation from the quarter-wave table lengthens the quaternion
        // a little; it is made unit again once per shot so that it cannot
        // grow from shot to shot.
        NormalizeQuat(s.quat);
    }
}

void cqPool::ApplyCueControls() {
    m_TipA = m_Match.tip[0];
    m_TipB = m_Match.tip[1];
    // The strike direction is the opposite of the stick's aim direction, kept horizontal;
    // elevation sine and cosine are cached for StrikeCueBall.
    m_StrikeDir[0] = -m_Match.aimDir[0];
    m_StrikeDir[1] = 0;
    m_StrikeDir[2] = -m_Match.aimDir[2];
    int32_t sc[2];
    SinCos(static_cast<int32_t>(m_Match.elevation), sc);
    m_ElevSin = sc[0];
    m_ElevCos = sc[1];
}

void cqPool::ApplyShotParams(const cqShotParams& shot) {
    // Tip and aim are taken as given, so the result matches ApplyCueControls when the stick holds
    // tip[0] = -englishX and aimDir = -aim.
    m_TipA = -shot.englishX;
    m_TipB = shot.englishY;
    m_StrikeDir[0] = shot.aimX;
    m_StrikeDir[1] = 0;
    m_StrikeDir[2] = shot.aimZ;
    int32_t sc[2];
    SinCos(static_cast<int32_t>(shot.elevation), sc);
    m_ElevSin = sc[0];
    m_ElevCos = sc[1];
}

// Sets the cue ball's first motion from power P, tip offset (a, b) and elevation. The speed is 2P
// / (2 + 5 r^2) times cos(elevation); for example, r = 0x8000 (0.5) gives r2 = 0x40000000, D =
// 0x34000000 (3.25) and a speed of about 0.615 P. With r = 0, D = 2.0 and the speed is P.
void cqPool::StrikeCueBall() {
    cqBallState& s = m_Ring[0];
    int32_t d[3] = {m_StrikeDir[0], 0, m_StrikeDir[2]};
    NormalizeXZScaled(d);
    const int32_t a = m_TipA, b = m_TipB;
    // Negative power strikes as zero.
    const int32_t P = m_StrikePower > 0 ? m_StrikePower : 0;

    // r and r^2 (0.32); the tip stays inside the ball, r below 1.0.
    uint32_t r = Sqrt64(static_cast<uint64_t>(SquareS64(a)) + static_cast<uint64_t>(SquareS64(b)));
    // The cap keeps r below 1.0, so r * r fits in 32 bits.
    if (r > 0xFFFF) r = 0xFFFF;
    const uint32_t r2 = static_cast<uint32_t>(uint64_t(r) * r);
    // D = 2 + 5 r^2 as 4.28.
    const uint32_t D = (2u << 28) + static_cast<uint32_t>((uint64_t(r2) * 5u) >> 4);
    // D is at least 2.0 (2 << 28), so the divisor is never zero.
    const uint32_t base = UDivOrNone(uint64_t(uint32_t(P)) << 29, D);
    const int32_t speed = MulShrS30(static_cast<int32_t>(base), m_ElevCos);
    // 0.3125 r with 32 fraction bits, times P: 48 fraction bits; the
    // quotient by D has 20, read as 16.16 it is 16 x (0.3125 r P / D).
    const uint64_t num = uint64_t(20480u * r) * uint32_t(P);
    const int32_t spin = static_cast<int32_t>(UDivOrNone(num, D));

    s.state = cqStateSliding;
    s.speed = speed;
    s.dir[0] = d[0];
    s.dir[1] = 0;
    s.dir[2] = d[2];
    s.spin = spin;
    if (spin != 0) {
        const int32_t as = MulShrS30(a, m_ElevSin);
        // Spin axis from the tip offset: the vertical part comes from a * cos(elevation), and the
        // horizontal parts from b and a * sin(elevation) along d.
        int32_t axis[3] = {
            MulShrS30(b, d[2]) - MulShrS30(as, d[0]),
            MulShrS30(a, m_ElevCos),
            -MulShrS30(b, d[0]) - MulShrS30(as, d[2]),
        };
        Normalize3Scaled(axis);
        std::memcpy(s.axis, axis, sizeof axis);
        // This is the test for a skid velocity of exactly zero, the same terms ComputeSkid uses;
        // when it holds after rounding, the ball starts rolling instead of sliding.
        if (MulShrS30(spin, axis[0]) == -MulShrS30(speed, d[2]) &&
            MulShrS30(spin, axis[2]) == MulShrS30(speed, d[0]))
            s.state = cqStateRolling;
    } else {
        // With no spin, the axis is the horizontal perpendicular of d, so a later rolling segment
        // has a direction; for example, d = (0, 0, 0x40000000) gives axis (-0x40000000, 0, 0).
        s.axis[0] = -d[2];
        s.axis[1] = 0;
        s.axis[2] = d[0];
    }
}

void cqPool::BeginSimulation() {
    // Every byte is 0xFF, so each pair time is all ones.
    std::memset(m_PairTime, 0xFF, sizeof m_PairTime);
    for (int i = 0; i < 16; ++i) {
        m_Own[i].time = cqTimeNone;
        // A partner equal to the ball itself and valid = 0 mean no own event is found yet.
        m_Own[i].partner = static_cast<uint16_t>(i);
        m_Own[i].valid = 0;
        // Motion records come from frame 0 after the strike, so the cue ball's record carries its
        // new speed and spin.
        RecordBallMotion(m_Ring[i], m_Motion[i]);
        m_Motion[i].start = 0;
        if (m_Motion[i].state == cqStateSliding) ComputeSkid(m_Motion[i]);
    }
    m_SimTime = 0;
    m_CurRec = 0;
    m_LastFrameNo = 0;
    m_NextFrameNo = 1;
    m_NextRec = 16;
    m_FramesBuffered = 1;
    m_FramesRecorded = 1;
    m_BatchBytes = 0;
    m_NextDelta = cqTimeNone;
    m_HaveBatch = 1;   // a new shot: its events are still to be found
    m_EventCount = 0;
    m_ZeroRun = 0;
    m_ForcedStop = 0;
}

void cqPool::StartShot() {
    // Only this entry point marks the shot in progress and plays the cue sound; each entry point
    // keeps the order load, controls, strike, begin.
    m_ShotInProgress = 1;
    LoadRingFromLayout(m_Match.power);
    ApplyCueControls();
    StrikeCueBall();
    BeginSimulation();
    PlayCueSound(m_Match.power);
}

void cqPool::StartShotWithPower(int32_t power) {
    LoadRingFromLayout(power);
    ApplyCueControls();
    StrikeCueBall();
    BeginSimulation();
}

void cqPool::StartShotFromParams(const cqShotParams& shot) {
    LoadRingFromLayout(shot.power);
    ApplyShotParams(shot);
    StrikeCueBall();
    BeginSimulation();
}

// ---------------------------------------------------------------------------
// Motion records.

void cqPool::RecordBallMotion(const cqBallState& s, cqBallMotion& m) {
    m.state = s.state;
    std::memcpy(m.pos, s.pos, sizeof m.pos);
    std::memcpy(m.dir, s.dir, sizeof m.dir);
    m.speed = s.speed;
    std::memcpy(m.axis, s.axis, sizeof m.axis);
    m.spin = s.spin;
    std::memcpy(m.quat, s.quat, sizeof m.quat);
    // Only ComputeSkid fills skid and fric, so callers run it for sliding records.
    m.skid = 0;
    m.fric[0] = m.fric[1] = m.fric[2] = 0;
}

// The contact point's velocity is v plus the spin's contribution; skid is its length, and fric is
// the unit vector opposite to it. For a ball sliding along +z at speed S with no spin, skid = S
// and fric points along -z.
void cqPool::ComputeSkid(cqBallMotion& m) {
    int32_t sk[3] = {
        Sat32(int64_t(MulShrS30(m.speed, m.dir[0])) - MulShrS30(m.spin, m.axis[2])),
        0,
        Sat32(int64_t(MulShrS30(m.speed, m.dir[2])) + MulShrS30(m.spin, m.axis[0])),
    };
    m.skid = static_cast<int32_t>(LengthXZ(sk));
    NormalizeXZScaled(sk);
    m.fric[0] = -sk[0];
    m.fric[1] = 0;
    m.fric[2] = -sk[2];
}

uint32_t cqPool::OwnEventTime(const cqBallMotion& m) const {
    uint32_t value, rate;
    switch (m.state) {
    case cqStateSpinning: value = uint32_t(m.spin); rate = uint32_t(m_SpinDecel); break;
    case cqStateRolling: value = uint32_t(m.speed); rate = uint32_t(m_RollDecel); break;
    case cqStateSliding: value = uint32_t(m.skid); rate = uint32_t(m_SkidDecel); break;
    default: return cqTimeNone;
    }
    // When value >= 256 * rate, the quotient would not fit in 32 bits; a rate of zero also ends
    // here, so no event is reported.
    if ((value >> 8) >= rate) return cqTimeNone;
    // The time until value decays to zero at this rate; for example, value 0x10000 and rate 0x1000
    // give 2^40 / 2^12 = 2^28.
    return static_cast<uint32_t>((uint64_t(value) << 24) / rate);
}

// ---------------------------------------------------------------------------
// The motion laws: the state of a segment dt after its start.

void cqPool::EvaluateMotion(const cqBallMotion& m, uint32_t dt, cqBallState& out) const {
    out.state = m.state;
    std::memcpy(out.pos, m.pos, sizeof out.pos);
    std::memcpy(out.dir, m.dir, sizeof out.dir);
    std::memcpy(out.axis, m.axis, sizeof out.axis);
    std::memcpy(out.quat, m.quat, sizeof out.quat);
    out.speed = m.speed;
    out.spin = m.spin;
    // With m_CompSim set, the orientation is never advanced and out.quat keeps the record's
    // quaternion.
    const bool rotate = !m_CompSim;

    switch (m.state) {
    case cqStateRest:
        out.speed = 0;
        out.spin = 0;
        return;
    case cqStateOffTable:
        return;
    case cqStateSpinning: {
        out.speed = 0;
        out.dir[0] = out.dir[1] = out.dir[2] = 0;
        out.axis[0] = out.axis[2] = 0;
        // The spin falls linearly and stops at zero.
        const int64_t w = int64_t(m.spin) - MulT(m_SpinDecel, dt);
        out.spin = w > 0 ? Sat32(w) : 0;
        if (rotate) {
            // The angle turned is dt times the mean spin over the interval, (spin - decel * dt /
            // 2) * dt.
            const int64_t angle = MulT(int64_t(m.spin) - MulT(m_SpinDecel >> 1, dt), dt);
            // Angles below 256 in magnitude leave the orientation as copied.
            if (Abs64(angle) >= 256) {
                const int32_t axis[3] = {0, m.axis[1] < 0 ? -0x40000000 : 0x40000000, 0};
                RotateQuat(m.quat, angle, axis, out.quat);
            }
        }
        return;
    }
    case cqStateRolling: {
        // A zero speed returns at once, which also keeps the division below from using m.speed as
        // a divisor of zero.
        if (m.speed == 0) {
            out.speed = 0;
            out.spin = 0;
            return;
        }
        const int64_t v = int64_t(m.speed) - MulT(m_RollDecel, dt);
        out.speed = v > 0 ? Sat32(v) : 0;
        // The distance travelled under constant deceleration is (v0 - a dt / 2) dt, laid along the
        // fixed direction.
        const int32_t dist = Sat32(MulT(int64_t(m.speed) - MulT(m_HalfRollDecel, dt), dt));
        out.pos[0] = Sat32(int64_t(m.pos[0]) + MulShrS30(dist, m.dir[0]));
        out.pos[2] = Sat32(int64_t(m.pos[2]) + MulShrS30(dist, m.dir[2]));
        int64_t w;
        // While the spin is at most about eight times the speed, it scales with the speed; for
        // example, speed 1000 to 500 with spin 4000 gives 2000. Otherwise it decays at the spin
        // rate.
        if ((m.spin >> 3) <= m.speed)
            w = int64_t(out.speed) * m.spin / m.speed;
        else
            w = int64_t(m.spin) - MulT(m_SpinDecel, dt);
        if (w < 0) w = 0;
        out.spin = Sat32(w);
        if (rotate) {
            const int64_t angle = MulT((int64_t(m.spin) + w) >> 1, dt);
            if (Abs64(angle) >= 256) RotateQuat(m.quat, angle, m.axis, out.quat);
        }
        return;
    }
    case cqStateSliding: {
        const int32_t ux = m.fric[0], uz = m.fric[2];
        const int64_t vdx = MulShrS30(m.speed, m.dir[0]);
        const int64_t vdz = MulShrS30(m.speed, m.dir[2]);
        // The position moves by (v + a dt / 2 * fric) dt, and the velocity becomes v + a dt *
        // fric; speed and dir are then split from that vector.
        out.pos[0] = Sat32(int64_t(m.pos[0]) + MulT(vdx + MulT(MulShrS30(m_HalfSlideDecel, ux), dt), dt));
        out.pos[2] = Sat32(int64_t(m.pos[2]) + MulT(vdz + MulT(MulShrS30(m_HalfSlideDecel, uz), dt), dt));
        int32_t v[3] = {Sat32(vdx + MulT(MulShrS30(m_SlideDecel, ux), dt)), 0,
                        Sat32(vdz + MulT(MulShrS30(m_SlideDecel, uz), dt))};
        out.speed = static_cast<int32_t>(LengthXZ(v));
        NormalizeXZScaled(v);
        out.dir[0] = v[0];
        out.dir[1] = 0;
        out.dir[2] = v[2];
        const int64_t w0x = MulShrS30(m.spin, m.axis[0]);
        const int64_t w0y = MulShrS30(m.spin, m.axis[1]);
        const int64_t w0z = MulShrS30(m.spin, m.axis[2]);
        const int64_t tux = MulShrS30(m_SlideSpinRate, ux), tuz = MulShrS30(m_SlideSpinRate, uz);
        // Friction changes only the horizontal spin components; the vertical one stays as it was.
        int32_t w[3] = {Sat32(w0x + MulT(tuz, dt)), Sat32(w0y), Sat32(w0z - MulT(tux, dt))};
        out.spin = static_cast<int32_t>(Length3(w));
        Normalize3Scaled(w);
        std::memcpy(out.axis, w, sizeof w);
        if (rotate) {
            const int64_t hux = MulShrS30(m_HalfSlideSpinRate, ux), huz = MulShrS30(m_HalfSlideSpinRate, uz);
            // Since the spin changes linearly, its value at the half rate equals the mean spin
            // vector over dt, which gives the total rotation.
            int32_t wm[3] = {Sat32(w0x + MulT(huz, dt)), Sat32(w0y), Sat32(w0z - MulT(hux, dt))};
            const uint32_t len = Length3(wm);
            // A zero mean spin turns nothing and would not normalise.
            if (len != 0) {
                const int64_t angle = MulT(len, dt);
                if (Abs64(angle) >= 256) {
                    Normalize3Scaled(wm);
                    RotateQuat(m.quat, angle, wm, out.quat);
                }
            }
        }
        return;
    }
    default:
        return;
    }
}

void cqPool::AdvanceBalls() {
    m_SimTime += m_NextDelta;
    m_FrameStart[m_NextFrameNo] = m_SimTime;
    cqBallState* next = NextFrame();
    // A zero step copies the current frame as it stands, so any changes already made to it carry
    // into the next frame.
    if (m_NextDelta == 0) {
        std::memcpy(next, CurFrame(), 16 * sizeof(cqBallState));
        return;
    }
    for (int i = 0; i < 16; ++i)
        EvaluateMotion(m_Motion[i], m_SimTime - m_Motion[i].start, next[i]);
}

// ---------------------------------------------------------------------------
// State changes.

void cqPool::SetAtRest(cqBallState& s) {
    s.speed = 0;
    s.spin = 0;
    s.state = cqStateRest;
}

void cqPool::SetSpinningInPlace(cqBallState& s) {
    // Only the vertical spin component survives, taken as a magnitude with the axis straight up or
    // down; for example, axis y 0x20000000 (0.5) and spin 10000 give spin 5000 with the axis up.
    const int32_t wy = MulShrS30(s.axis[1], s.spin);
    s.speed = 0;
    s.axis[0] = s.axis[2] = 0;
    s.spin = wy < 0 ? -wy : wy;
    s.axis[1] = wy < 0 ? -0x40000000 : 0x40000000;
    s.state = cqStateSpinning;
}

int32_t cqPool::SetOffTable(int ball, cqBallState& s) {
    const int32_t had = s.speed;
    s.state = cqStateOffTable;
    s.speed = 0;
    // The motion record is also marked, so later evaluation keeps the ball off the table; the
    // return value is the speed the ball had.
    m_Motion[ball].state = cqStateOffTable;
    m_Motion[ball].speed = 0;
    return had;
}

void cqPool::UpdateMotionState(int ball, cqBallState& s) {
    // The choice of next state uses 8192 as the threshold for any remaining speed or spin.
    switch (s.state) {
    case cqStateSpinning:
        SetAtRest(s);
        break;
    case cqStateRolling:
        if (s.spin > 8192) SetSpinningInPlace(s);
        else SetAtRest(s);
        break;
    case cqStateSliding:
        if (s.speed > 8192) s.state = cqStateRolling;
        else if (s.spin > 8192) SetSpinningInPlace(s);
        else SetAtRest(s);
        break;
    default:
        break;
    }
    RecordBallMotion(s, m_Motion[ball]);
    // The new segment starts now, so EvaluateMotion measures dt from this moment.
    m_Motion[ball].start = m_SimTime;
    if (s.state == cqStateSliding) ComputeSkid(m_Motion[ball]);
}

void cqPool::StartSlidingAfterHit(cqBallState& s) {
    s.state = cqStateSliding;
    // Only slow balls change state: strong spin about a nearly vertical axis (|y| above
    // 0x3F000000) spins in place, weak spin rests, and anything else stays sliding. m_Motion is
    // not touched here.
    if (s.speed < 8193) {
        const int32_t ay = s.axis[1] < 0 ? -s.axis[1] : s.axis[1];
        if (s.spin > 8192 && ay > 0x3F000000) SetSpinningInPlace(s);
        else if (s.spin <= 8192) SetAtRest(s);
    }
}
