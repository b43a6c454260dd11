// Collision response: pockets, cushions, jaw faces and jaw points, ball
// pairs and clusters, and the contact sounds.
#include <cstring>

#include "pool/PoolMath.h"
#include "pool/cqPool.h"

using namespace cqm;

namespace {

// Fixed-point constants shared by the cushion and ball friction code; 2/7 scales the friction
// impulse into linear velocity, and 5/7 scales it into vertical spin in BounceOff.
constexpr int32_t kTwoSevenths = 306783378;   // 2/7 in 2.30
constexpr int32_t kFiveSevenths = 766958445;  // 5/7 in 2.30

// Returns -1, 0 or 1. ContactVelocity and BounceOff use it to give tangential magnitudes the sign
// of the velocity component.
inline int Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
inline int32_t Abs32(int32_t v) { return v < 0 ? -v : v; }
// A ball that is at rest or only spinning in place counts as still. The pair code treats such a
// ball as a stationary target.
inline bool IsStill(uint8_t state) { return (state & (cqStateRest | cqStateSpinning)) != 0; }

// Velocity and angular velocity of a frame record.
struct Kin {
    int32_t v[3];
    int32_t w[3];
};

// Rebuilds vectors from the record's magnitude-and-unit-vector form: each component is the
// magnitude times a 2.30 unit component. The vertical velocity is forced to 0 because balls stay
// on the table plane.
Kin Load(const cqBallState& s) {
    Kin k;
    k.v[0] = MulShrS30(s.speed, s.dir[0]);
    k.v[1] = 0;
    k.v[2] = MulShrS30(s.speed, s.dir[2]);
    for (int i = 0; i < 3; ++i) k.w[i] = MulShrS30(s.spin, s.axis[i]);
    return k;
}

// Speed, direction, spin rate and axis from the vectors (a zero vector
// gives a zero direction or axis).
void Store(cqBallState& s, const Kin& k) {
    // Velocity is measured and normalised in the table plane only, while spin uses all three axes,
    // so a vertical spin axis survives.
    int32_t v[3] = {k.v[0], 0, k.v[2]};
    s.speed = static_cast<int32_t>(LengthXZ(v));
    NormalizeXZScaled(v);
    s.dir[0] = v[0];
    s.dir[1] = 0;
    s.dir[2] = v[2];
    int32_t w[3] = {k.w[0], k.w[1], k.w[2]};
    s.spin = static_cast<int32_t>(Length3(w));
    Normalize3Scaled(w);
    std::memcpy(s.axis, w, sizeof w);
}

// The squared centre distance in the table plane, in 64 bits because each difference can need 33
// bits. Callers compare it with 4<<32 to detect overlap.
int64_t DistSq(const cqBallState& a, const cqBallState& b) {
    const int64_t dx = int64_t(b.pos[0]) - a.pos[0], dz = int64_t(b.pos[2]) - a.pos[2];
    return dx * dx + dz * dz;
}

// Unit normal from a to b (x and z).
void PairNormal(const cqBallState& a, const cqBallState& b, int32_t n[3]) {
    // Differences are taken in 64 bits before any scaling, so positions far apart cannot wrap.
    int64_t dx = int64_t(b.pos[0]) - a.pos[0], dz = int64_t(b.pos[2]) - a.pos[2];
    // Scale touching balls by 2^13 as the contact normal wants; farther
    // apart centres (never at a contact) are reduced instead.
    while (Abs64(dx) >= (int64_t(1) << 30) || Abs64(dz) >= (int64_t(1) << 30)) { dx /= 2; dz /= 2; }
    // Only small offsets are scaled up, to keep precision when they are normalised. The loop above
    // has already reduced large offsets below 2^30, so this scaling never meets huge values.
    if (Abs64(dx) < (int64_t(1) << 17) + 0x4000 && Abs64(dz) < (int64_t(1) << 17) + 0x4000) {
        dx *= 8192;
        dz *= 8192;
    }
    n[0] = Sat32(dx);
    n[1] = 0;
    n[2] = Sat32(dz);
    NormalizeXZScaled(n);
}

// Dot product in the table plane of two 2.30 vectors, rounded back to the scale of the inputs. For
// a unit vector and a velocity, it gives the velocity's component along that unit vector.
int32_t DotXZ(const int32_t a[3], const int32_t b[3]) {
    return static_cast<int32_t>(RoundShr(int64_t(a[0]) * b[0] + int64_t(a[2]) * b[2], 30));
}

// Contact-point velocity of a ball touching along +n (toward = true) or -n.
void ContactVelocity(const Kin& k, const int32_t n[3], bool toward, int32_t u[3]) {
    // The tangential speed vt is the absolute cross product of v and n. Its x and z parts take the
    // magnitudes of n's components and the signs of v's, not a rotated normal.
    const int32_t nx = n[0], nz = n[2];
    const int64_t vt64 = Abs64(RoundShr(-int64_t(k.v[0]) * nz + int64_t(k.v[2]) * nx, 30));
    const int32_t vt = Sat32(vt64);
    const int32_t tx = MulShrS30(Abs32(nz), vt) * Sign(k.v[0]);
    const int32_t tz = MulShrS30(Abs32(nx), vt) * Sign(k.v[2]);
    // The two branches differ only in the sign of the spin terms, because a ball touching along -n
    // has its contact point on the opposite side of its centre.
    if (toward) {
        u[0] = tx + MulShrS30(nz, k.w[1]);
        u[1] = MulShrS30(k.w[2], nx) - MulShrS30(k.w[0], nz);
        u[2] = tz - MulShrS30(nx, k.w[1]);
    } else {
        u[0] = tx - MulShrS30(nz, k.w[1]);
        u[1] = MulShrS30(k.w[0], nz) - MulShrS30(k.w[2], nx);
        u[2] = tz + MulShrS30(nx, k.w[1]);
    }
}

// The spin terms of a friction impulse kv u: (uy nz, uz nx - ux nz, -uy nx)
// times kw = 10 kv.
void SpinTerms(int32_t kv, const int32_t u[3], const int32_t n[3], int32_t out[3]) {
    // The y term is computed once and shared by the x and z outputs. The factor 10 is applied
    // after the 30-bit multiply, so the impulse kv stays in range.
    const int64_t ky = int64_t(MulShrS30(kv, u[1])) * 10;
    out[0] = Sat32(MulShrS30(Sat32(ky), n[2]));
    out[1] = Sat32(int64_t(MulShrS30(kv, Sat32(RoundShr(int64_t(u[2]) * n[0] - int64_t(u[0]) * n[2], 30)))) * 10);
    out[2] = Sat32(-int64_t(MulShrS30(Sat32(ky), n[0])));
}

}  // namespace

// Every response ends here: the new state is recorded as a motion segment that starts at the
// current simulation time. Only a sliding ball gets its skid phase computed.
void cqPool::FinishResponse(int ball, cqBallState& s) {
    RecordBallMotion(s, m_Motion[ball]);
    m_Motion[ball].start = m_SimTime;
    if (s.state == cqStateSliding) ComputeSkid(m_Motion[ball]);
}

// ---------------------------------------------------------------------------
// Table elements.

void cqPool::RespondPockets() {
    // Each cqContact takes two bytes, so m_BatchBytes / 2 is the contact count. All four table
    // responders scan the whole batch and pick out their own partner range.
    cqBallState* next = NextFrame();
    for (uint32_t i = 0; i < m_BatchBytes / 2; ++i) {
        const cqContact& c = m_Batch[i];
        if (c.partner < cqElemPocket || c.partner >= cqElemJawFace) continue;
        cqBallState& s = next[c.ball];
        // The off-table check stops a ball that left the table earlier in this batch from being
        // handled a second time.
        if (s.state == cqStateOffTable) continue;
        // The value returned by SetOffTable sets the pocket sound's loudness and its delay.
        const int32_t had = SetOffTable(c.ball, s);
        FinishResponse(c.ball, s);
        PlayPocketSound(had);
    }
}

void cqPool::RespondCushions() {
    cqBallState* next = NextFrame();
    for (uint32_t i = 0; i < m_BatchBytes / 2; ++i) {
        const cqContact& c = m_Batch[i];
        // Partners 16 to 21 are the cushions, and partner - 16 indexes m_CushionNormal. The clamp
        // below keeps a ball that overshot during the step inside the rail bounds.
        if (c.partner < 16 || c.partner > 21) continue;
        cqBallState& s = next[c.ball];
        if (s.state == cqStateOffTable) continue;
        const int32_t vn = BounceOff(s, m_CushionNormal[c.partner - 16], m_RailBounce);
        if (s.pos[0] < m_RailMinX) s.pos[0] = m_RailMinX;
        if (s.pos[0] > m_RailMaxX) s.pos[0] = m_RailMaxX;
        if (s.pos[2] < m_RailMinZ) s.pos[2] = m_RailMinZ;
        if (s.pos[2] > m_RailMaxZ) s.pos[2] = m_RailMaxZ;
        // Whatever state the ball had before, a cushion hit makes it start sliding. This is done
        // before FinishResponse, so the recorded segment and skid use the new state.
        StartSlidingAfterHit(s);
        FinishResponse(c.ball, s);
        PlayRailSound(vn);
    }
}

void cqPool::RespondJawFaces() {
    cqBallState* next = NextFrame();
    for (uint32_t i = 0; i < m_BatchBytes / 2; ++i) {
        const cqContact& c = m_Batch[i];
        if (c.partner < cqElemJawFace || c.partner >= cqElemJawPoint) continue;
        cqBallState& s = next[c.ball];
        if (s.state == cqStateOffTable) continue;
        // Jaw faces use the same bounce as cushions, with their own normals and restitution, but
        // no position clamp.
        const int32_t vn = BounceOff(s, m_JawNormal[c.partner - cqElemJawFace], m_JawFaceBounce);
        StartSlidingAfterHit(s);
        FinishResponse(c.ball, s);
        PlayRailSound(vn);
    }
}

void cqPool::RespondJawPoints() {
    cqBallState* next = NextFrame();
    for (uint32_t i = 0; i < m_BatchBytes / 2; ++i) {
        const cqContact& c = m_Batch[i];
        if (c.partner < cqElemJawPoint || c.partner >= cqElemEnd) continue;
        cqBallState& s = next[c.ball];
        if (s.state == cqStateOffTable) continue;
        const int32_t* J = m_JawPoint[c.partner - cqElemJawPoint];
        // A jaw point has no fixed normal: the normal runs from the point to the ball's centre,
        // computed in 64 bits and saturated before it is normalised.
        int32_t n[3] = {Sat32(int64_t(s.pos[0]) - J[0]), 0, Sat32(int64_t(s.pos[2]) - J[2])};
        NormalizeXZScaled(n);
        const int32_t vn = BounceOff(s, n, m_JawPointBounce);
        StartSlidingAfterHit(s);
        FinishResponse(c.ball, s);
        PlayRailSound(vn);
    }
}

// A cushion-style bounce off a surface with unit normal n and restitution e. It returns the normal
// speed vn, which callers use for sound loudness. Speed is split into a tangential part (V times
// |sin|) and a normal part (V times |cos|).
int32_t cqPool::BounceOff(cqBallState& s, const int32_t n[3], int32_t e) {
    const int32_t nx = n[0], nz = n[2];
    const int32_t V = s.speed;
    const int32_t sn = static_cast<int32_t>(RoundShr(int64_t(nz) * s.dir[0] - int64_t(nx) * s.dir[2], 30));
    const int32_t sAbs = Abs32(sn);
    const int32_t cs = Abs32(DotXZ(n, s.dir));
    const int32_t vt = MulShrS30(V, sAbs);
    const int32_t vn = MulShrS30(V, cs);
    Kin k = Load(s);

    // Contact-point velocity on the cushion.
    int32_t u[3] = {
        MulShrS30(Abs32(nz), vt) * Sign(k.v[0]) - MulShrS30(nz, k.w[1]),
        MulShrS30(nz, k.w[0]) - MulShrS30(nx, k.w[2]),
        MulShrS30(Abs32(nx), vt) * Sign(k.v[2]) + MulShrS30(nx, k.w[1]),
    };
    // Friction limit.
    const int64_t prod = (int64_t(m_CushionFrictionBase) + vn) * m_CushionFrictionScale;
    // The limit is applied only when prod is below 2^40, so lf fits the comparison. When u is
    // longer than lf it is scaled down to length lf, keeping its direction. A larger impact
    // (bigger vn) therefore allows more friction.
    if ((prod >> 32) < 256) {
        const int64_t lf = RoundShr(prod, 8);
        const int64_t ulen = Length3(u);
        if (lf < ulen && ulen > 0)
            for (int i = 0; i < 3; ++i) u[i] = Sat32(int64_t(u[i]) * lf / ulen);
    }
    // Friction on spin and velocity.
    k.w[0] -= MulShrS30(nz, u[1]);
    k.w[2] += MulShrS30(nx, u[1]);
    k.v[0] -= MulShrS30(kTwoSevenths, u[0]);
    k.v[2] -= MulShrS30(kTwoSevenths, u[2]);
    k.w[1] -= MulShrS30(kFiveSevenths, MulShrS30(nx, u[2]) - MulShrS30(nz, u[0]));
    // Bounce until the ball leaves the cushion.
    const int32_t push = Sat32(int64_t(m_CushionBias) + vn);
    for (int guard = 0; guard < 256; ++guard) {
        k.v[0] = Sat32(int64_t(k.v[0]) + MulShrS28(MulShrS30(push, nx), e));
        k.v[2] = Sat32(int64_t(k.v[2]) + MulShrS28(MulShrS30(push, nz), e));
        if (((int64_t(k.v[0]) * nx + int64_t(k.v[2]) * nz) >> 32) > 0) break;
    }
    // Grip along the cushion.
    const int32_t h = static_cast<int32_t>((int64_t(vt) * m_CushionGripScale) >> 32);
    const int32_t dt0 = MulShrS16(vt, 65536 + h);
    const int32_t sms = sAbs - MulShrS30(sAbs, sAbs);
    const int32_t Dt = MulShrS30(dt0, sms);
    // The correction acts along the cushion against the side that sn shows the ball travelling
    // toward. When sn is zero the ball met the cushion square on, and no grip is applied.
    if (sn > 0) {
        k.v[0] -= MulShrS30(Dt, nz);
        k.v[2] += MulShrS30(Dt, nx);
    } else if (sn < 0) {
        k.v[0] += MulShrS30(Dt, nz);
        k.v[2] -= MulShrS30(Dt, nx);
    }
    Store(s, k);
    return vn;
}

// ---------------------------------------------------------------------------
// Ball pairs.

void cqPool::RespondBallPairs() {
    cqBallState* next = NextFrame();
    uint32_t n = m_BatchBytes / 2;
    // m_ExactPairBytes holds the byte size of the contacts that are due exactly now, or cqTimeNone
    // when there are none. Contacts past that point are the near-simultaneous extras.
    const uint32_t exact = m_ExactPairBytes == cqTimeNone ? n : m_ExactPairBytes / 2;
    if (n > exact) {
        uint32_t kept = exact;
        for (uint32_t i = exact; i < n; ++i) {
            const uint64_t d2 = static_cast<uint64_t>(DistSq(next[m_Batch[i].ball], next[m_Batch[i].partner]));
            // An extra is kept only if its squared distance, as an unsigned value, lies between
            // 4·2^32 and 4.25·2^32. So it must be touching, and no more than slightly apart. Kept
            // extras are packed down behind the exact contacts.
            if ((d2 >> 32) == 4 && (d2 & 0xFFFFFFFFull) <= 0x40000000ull) m_Batch[kept++] = m_Batch[i];
        }
        n = kept;
        m_BatchBytes = n * 2;
    }
    if (n == 1) {
        const int a = m_Batch[0].ball, b = m_Batch[0].partner;
        if (next[a].state == cqStateOffTable || next[b].state == cqStateOffTable) return;
        // The pair is written into the slot just past the end of the handled list. RespondPair
        // then keeps that slot, by extending m_HandledBytes, only if the hit was grazing.
        if (m_HandledBytes / 2 < cqHandledMax) m_Handled[m_HandledBytes / 2] = uint16_t(a | (b << 8));
        const int32_t vr = RespondPair(a, b);
        PlayBallSound(vr);
    } else if (n > 1) {
        // Two or more contacts go to the cluster solver. What it returns, the total impulse, sets
        // the sound level.
        PlayBallSound(RespondCluster());
    }
}

int32_t cqPool::RespondPair(int a, int b) {
    cqBallState* next = NextFrame();
    cqBallState& A = next[a];
    cqBallState& B = next[b];
    if (A.state == cqStateOffTable || B.state == cqStateOffTable) return 0;
    int32_t n[3];
    PairNormal(A, B, n);
    // The normal is saved in m_ContactNormal for code outside this response.
    std::memcpy(m_ContactNormal, n, sizeof n);
    bool grazing = false;
    const int32_t vr = IsStill(B.state) ? HitStationaryBall(A, B, n, grazing)
                                         : HitMovingBall(A, B, n, grazing);
    if (grazing && m_HandledBytes / 2 < cqHandledMax) m_HandledBytes += 2;

    // Separation guard: the two must not approach any more.
    StartSlidingAfterHit(A);
    StartSlidingAfterHit(B);
    // After the impulse, the relative normal velocity, plus a bias of 16, must not be positive
    // (still approaching). Any excess r pushes a moving ball away along n: the whole of r goes to
    // the single moving ball, or half to each when both move.
    if (!(IsStill(A.state) && IsStill(B.state))) {
        Kin ka = Load(A), kb = Load(B);
        const int32_t rv[3] = {ka.v[0] - kb.v[0], 0, ka.v[2] - kb.v[2]};
        const int64_t rel = int64_t(DotXZ(rv, n)) + 16;
        if (rel >= 0) {
            const int32_t r = Sat32(rel);
            // Only B moves here, so B gets the whole push along +n, away from A.
            if (IsStill(A.state)) {
                kb.v[0] += MulShrS30(r, n[0]);
                kb.v[2] += MulShrS30(r, n[2]);
                Kin w = kb;
                Store(B, w);
            } else if (IsStill(B.state)) {
                ka.v[0] -= MulShrS30(r, n[0]);
                ka.v[2] -= MulShrS30(r, n[2]);
                Store(A, ka);
            } else {
                const int32_t h = r / 2;
                kb.v[0] += MulShrS30(h, n[0]);
                kb.v[2] += MulShrS30(h, n[2]);
                ka.v[0] -= MulShrS30(h, n[0]);
                ka.v[2] -= MulShrS30(h, n[2]);
                Store(A, ka);
                Store(B, kb);
            }
        }
    }
    FinishResponse(a, A);
    FinishResponse(b, B);
    return vr;
}

// B's linear velocity is discarded, and its spin too unless B is spinning, in which case only
// vertical spin is kept. Overlap is treated as A having gone too far, so A is moved back along n
// behind B.
int32_t cqPool::HitStationaryBall(cqBallState& A, cqBallState& B, const int32_t n[3], bool& grazing) {
    Kin ka = Load(A);
    Kin kb = Load(B);
    const bool bSpins = B.state == cqStateSpinning;
    kb.v[0] = kb.v[1] = kb.v[2] = 0;
    if (!bSpins) kb.w[0] = kb.w[1] = kb.w[2] = 0;
    else kb.w[0] = kb.w[2] = 0;
    if (DistSq(A, B) < (int64_t(4) << 32)) {
        A.pos[0] = B.pos[0] - MulShrS30(131074, n[0]);
        A.pos[2] = B.pos[2] - MulShrS30(131074, n[2]);
    }
    // Only approach speed counts: the value is clamped to zero when A moves away. Grazing means it
    // is at most 1/16 of A's speed. For example, speed 1600 with vr 100 is grazing.
    int32_t vr = DotXZ(ka.v, n);
    if (vr < 0) vr = 0;
    grazing = vr <= (A.speed >> 4);
    // The friction strength grows with impact speed, and kv is 2/7 of it. The contact friction on
    // A is applied to A in full, and half of it is passed to B, both linear and spin.
    const int32_t mu = Sat32(int64_t(m_BallFrictionBase) + vr);
    const int32_t kv = MulShrS30(kTwoSevenths, mu);
    int32_t uA[3], uB[3], tA[3], tB[3];
    ContactVelocity(ka, n, true, uA);
    SpinTerms(kv, uA, n, tA);
    ka.v[0] -= MulShrS30(kv, uA[0]);
    ka.v[2] -= MulShrS30(kv, uA[2]);
    kb.v[0] += MulShrS30(kv, uA[0]) / 2;
    kb.v[2] += MulShrS30(kv, uA[2]) / 2;
    for (int i = 0; i < 3; ++i) {
        ka.w[i] += tA[i];
        kb.w[i] += tA[i] / 2;
    }
    // A spinning target has its own contact-point velocity, which gives friction back the other
    // way. Only its vertical spin changes in return.
    if (bSpins) {
        ContactVelocity(kb, n, false, uB);
        kb.v[0] -= MulShrS30(kv, uB[0]);
        kb.v[2] -= MulShrS30(kv, uB[2]);
        ka.v[0] += MulShrS30(kv, uB[0]) / 2;
        ka.v[2] += MulShrS30(kv, uB[2]) / 2;
        SpinTerms(kv, uB, n, tB);
        kb.w[1] -= tB[1];
        ka.w[1] -= tB[1] / 2;
    }
    // Normal impulse: the striker gives up its normal speed, the object ball
    // takes 15/16 of it.
    ka.v[0] -= MulShrS30(vr, n[0]);
    ka.v[2] -= MulShrS30(vr, n[2]);
    // For example, vr 1600 leaves A's normal speed at 0 and gives B 1600 - 100 = 1500.
    const int32_t given = vr - (vr >> 4);
    kb.v[0] += MulShrS30(given, n[0]);
    kb.v[2] += MulShrS30(given, n[2]);
    Store(A, ka);
    Store(B, kb);
    return vr;
}

int32_t cqPool::HitMovingBall(cqBallState& A, cqBallState& B, const int32_t n[3], bool& grazing) {
    // The only difference from HitStationaryBall is that both balls move, so friction and the
    // normal exchange work both ways.
    Kin ka = Load(A);
    Kin kb = Load(B);
    if (DistSq(A, B) < (int64_t(4) << 32)) {
        // Overlapping balls are spread out by the same distance on each side of their midpoint
        // along n, so neither ball is favoured.
        const int64_t mx = (int64_t(A.pos[0]) + B.pos[0]) >> 1;
        const int64_t mz = (int64_t(A.pos[2]) + B.pos[2]) >> 1;
        A.pos[0] = Sat32(mx - MulShrS30(0x10001, n[0]));
        A.pos[2] = Sat32(mz - MulShrS30(0x10001, n[2]));
        B.pos[0] = Sat32(mx + MulShrS30(0x10001, n[0]));
        B.pos[2] = Sat32(mz + MulShrS30(0x10001, n[2]));
    }
    const int32_t vnA = DotXZ(ka.v, n), vnB = DotXZ(kb.v, n);
    int count = 0;
    // Each ball whose approach speed along the normal is at most 1/16 of its speed counts as
    // glancing. The hit is grazing if both do, or if the normal closing speed is no more than 1/16
    // of the summed per-axis relative speeds.
    if (vnA <= (A.speed >> 4)) ++count;
    if (-vnB <= (B.speed >> 4)) ++count;
    const int32_t vr = Abs32(vnB - vnA);
    const int32_t rel = (Abs32(kb.v[0] - ka.v[0]) + Abs32(kb.v[2] - ka.v[2])) >> 4;
    grazing = count == 2 || vr <= rel;
    const int32_t mu = Sat32(int64_t(m_BallFrictionBase) + vr);
    const int32_t kv = MulShrS30(kTwoSevenths, mu);
    int32_t uA[3], uB[3], tA[3], tB[3];
    ContactVelocity(ka, n, true, uA);
    ContactVelocity(kb, n, false, uB);
    SpinTerms(kv, uA, n, tA);
    SpinTerms(kv, uB, n, tB);
    // Only x and z (i = 0, 2) are updated: each ball takes its own friction in full and half of
    // the other's.
    for (int i = 0; i < 3; i += 2) {
        const int32_t fa = MulShrS30(kv, uA[i]), fb = MulShrS30(kv, uB[i]);
        ka.v[i] += -fa + fb / 2;
        kb.v[i] += fa / 2 - fb;
    }
    for (int i = 0; i < 3; ++i) {
        ka.w[i] += tA[i] - tB[i] / 2;
        kb.w[i] += tA[i] / 2 - tB[i];
    }
    // The normal components are swapped, less 1/16: A's normal velocity becomes gB and B's becomes
    // gA. For example, vnA 1600 and vnB 0 leave A with 0 and give B 1500.
    const int32_t gA = vnA - (vnA >> 4), gB = vnB - (vnB >> 4);
    ka.v[0] += MulShrS30(gB - vnA, n[0]);
    ka.v[2] += MulShrS30(gB - vnA, n[2]);
    kb.v[0] += MulShrS30(gA - vnB, n[0]);
    kb.v[2] += MulShrS30(gA - vnB, n[2]);
    Store(A, ka);
    Store(B, kb);
    return vr;
}

// Several simultaneous contacts of one moving ball with balls at rest (the
// break): the impulse is shared among the contacts by how squarely each is
// met.
int32_t cqPool::RespondCluster() {
    // Each contact is stored as an entry (striker, other ball, normal, and cosine between the
    // striker's direction and the normal). Impulses gather per ball in acc. The selector caps the
    // batch at 16, so the fixed arrays are enough.
    cqBallState* next = NextFrame();
    const uint32_t n = m_BatchBytes / 2;
    int32_t acc[16][2];
    std::memset(acc, 0, sizeof acc);
    struct Entry { int ball, other; int32_t n[3]; int32_t cos; };
    Entry entries[16];
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int a = m_Batch[i].ball, b = m_Batch[i].partner;
        if (next[a].state == cqStateOffTable || next[b].state == cqStateOffTable) continue;
        Entry& e = entries[count++];
        e.ball = a;
        e.other = b;
        PairNormal(next[a], next[b], e.n);
        e.cos = DotXZ(next[a].dir, e.n);
    }
    Kin pre[16];
    // Pre-impact velocities of all balls are taken before any changes, so every contact sees the
    // same starting state.
    for (int b = 0; b < 16; ++b) pre[b] = Load(next[b]);
    int64_t total = 0;
    // One group per striking ball (in practice only one).
    for (int g = 0; g < 16; ++g) {
        int32_t factor = 0x10000;
        int members = 0;
        int64_t S = 0, X = 0;
        for (uint32_t k = 0; k < count; ++k) {
            if (entries[k].ball != g) continue;
            ++members;
            // S sums the squared cosines of this striker's contacts. X sums, over each pair of
            // contacts, the product of the dot product of their normals and their two cosines. X
            // therefore measures how much the contacts overlap in direction.
            S += MulShrS30(entries[k].cos, entries[k].cos);
            for (uint32_t l = k + 1; l < count; ++l) {
                if (entries[l].ball != g) continue;
                const int32_t nn = DotXZ(entries[k].n, entries[l].n);
                X += MulShrS30(MulShrS30(nn, entries[k].cos), entries[l].cos);
            }
        }
        if (members == 0) continue;
        // The factor is 1/(1 + X/S) in 16.16 form. For example, X = S gives a ratio of 65536 and a
        // factor of 32768, so each contact gets half. If the ratio is out of range or makes the
        // denominator non-positive, the factor is 0 and only the floor below remains.
        if (members > 1 && X != 0) {
            int64_t ratio = S != 0 ? (X * 65536) / S : INT64_MAX;
            if (ratio > INT32_MAX || ratio < INT32_MIN || 65536 + ratio <= 0) factor = 0;
            else factor = Sat32((int64_t(1) << 32) / (65536 + ratio));
        }
        for (uint32_t k = 0; k < count; ++k) {
            const Entry& e = entries[k];
            if (e.ball != g) continue;
            int32_t p = MulShrS16(DotXZ(e.n, pre[g].v), factor);
            // Every contact transfers at least 4096, even when the normal speed is tiny or the
            // factor is zero.
            if (p < 4096) p = 4096;
            const int32_t px = MulShrS30(p, e.n[0]), pz = MulShrS30(p, e.n[2]);
            acc[e.other][0] += px;
            acc[e.other][1] += pz;
            acc[g][0] -= px;
            acc[g][1] -= pz;
            total += p;
        }
    }
    for (int b = 0; b < 16; ++b) {
        if (acc[b][0] == 0 && acc[b][1] == 0) continue;
        cqBallState& s = next[b];
        int32_t v[3] = {Sat32(int64_t(pre[b].v[0]) + acc[b][0]), 0, Sat32(int64_t(pre[b].v[2]) + acc[b][1])};
        const int32_t len = static_cast<int32_t>(LengthXZ(v));
        // A ball whose impulse sum is nonzero keeps 7/8 of the resulting speed: a length of 8000
        // becomes 7000. It is set sliding, and its axis is cleared only when it has no spin.
        s.speed = len - (len >> 3);
        NormalizeXZScaled(v);
        s.dir[0] = v[0];
        s.dir[1] = 0;
        s.dir[2] = v[2];
        if (s.spin == 0) s.axis[0] = s.axis[1] = s.axis[2] = 0;
        s.state = cqStateSliding;
        FinishResponse(b, s);
    }
    // The total impulse over all contacts serves as the loudness of the cluster's sound.
    return Sat32(total);
}

// ---------------------------------------------------------------------------
// Sounds.

int cqPool::SoundLevel(int32_t x) {
    // Level 0, 1 or 2 from the value shifted right by 7. For example, x = 1<<21 gives q = 16384,
    // which is level 1, and x = 3<<21 gives 49152, which is level 2. Negative values count as 0.
    uint32_t q = x > 0 ? uint32_t(x) >> 7 : 0;
    if (q > 65535) q = 65535;
    return q < 16384 ? 0 : (q < 49152 ? 1 : 2);
}

int cqPool::LoudnessStep(int32_t x) {
    uint32_t q = x > 0 ? uint32_t(x) >> 7 : 0;
    if (q > 65535) q = 65535;
    // Uses the same scaling as SoundLevel, mapped to 63..0: x of 0 gives 63, and x of 1<<23 or
    // more gives 0.
    return 63 - int(q >> 10);
}

void cqPool::PlaySound(int id, int delay) {
    // Both the mute flag and a missing sound sink silently drop the request.
    if (m_Mute || !m_Sound) return;
    m_Sound->PlaySound(id, delay);
}

namespace {

// The kinds of effect, and the id of each kind's soft variant.
enum { kSoundKindBall, kSoundKindCue, kSoundKindRail, kSoundKindPocket };
// The id is the base plus the level (0 to 2), so each kind uses three consecutive ids.
constexpr int kSoundKindBase[4] = {1, 4, 7, 10};

// Milliseconds of a simulation time.
uint32_t SimMs(uint32_t t) { return static_cast<uint32_t>((uint64_t(t) * 1000u) >> 24); }

}  // namespace

int32_t cqPool::PlayClockMs() const {
    // A zero time scale is treated as 1, so the division can never be by zero.
    const uint32_t scale = m_TimeScale ? m_TimeScale : 1;
    return int32_t(AppTime() - m_PlayClockBase) / int32_t(scale);
}

void cqPool::QueueSound(int kind, int level, uint32_t dueMs, uint32_t dueSim) {
    if (m_Mute || !m_Sound) return;
    // The frame that will show dueSim is the key for merging, when a frame period is set.
    const uint32_t shown = ShownAt(dueSim);
    // One of the same kind that the same frame shows first takes this one
    // in (without a frame timer: one close enough in time).
    for (int i = 0; i < m_PendingCount; ++i) {
        cqPendingSound& p = m_PendingSounds[i];
        if (p.kind != kind) continue;
        const uint32_t first = dueMs < p.first ? dueMs : p.first;
        const uint32_t last = dueMs > p.last ? dueMs : p.last;
        // With a frame timer, sounds merge only if the same frame shows them. Without one, they
        // merge if the merged span stays within cqSoundMergeMs. A merged entry widens its time
        // span, keeps the louder level and counts contacts, up to 255.
        if (m_FramePeriodMs != 0 ? p.shown != shown : last - first > cqSoundMergeMs) continue;
        p.first = first;
        p.last = last;
        if (level > p.level) p.level = uint8_t(level);
        if (p.count < 255) ++p.count;
        return;
    }
    // A full queue is flushed completely before the new entry is added, so the count never goes
    // past cqMaxPendingSounds.
    if (m_PendingCount == cqMaxPendingSounds) SendSounds(true);
    m_PendingSounds[m_PendingCount++] = {dueMs, dueMs, shown, uint8_t(kind), uint8_t(level), 1};
}

// Sends the waiting effects that no later contact can join (all of them
// when `all` is set), one level louder when one stands for more than one
// contact: each one when the frame that first shows its contacts is shown
// (without a frame timer, at the middle of its contacts).
void cqPool::SendSounds(bool all) {
    const uint32_t simMs = SimMs(m_SimTime);
    const uint32_t simShown = ShownAt(m_SimTime);
    const int64_t now = int32_t(AppTime() - m_PlayClockBase);
    const uint32_t scale = m_TimeScale ? m_TimeScale : 1;
    int kept = 0;
    for (int i = 0; i < m_PendingCount; ++i) {
        const cqPendingSound p = m_PendingSounds[i];
        // An entry stays open while its frame is not yet shown, or, without a frame timer, while
        // the merge window from its first contact has not passed.
        const bool open = m_FramePeriodMs != 0 ? simShown <= p.shown : p.first + cqSoundMergeMs >= simMs;
        if (!all && open) {
            m_PendingSounds[kept++] = p;
            continue;
        }
        // A merged entry plays one level louder, capped at 2.
        int level = p.level + (p.count > 1 ? 1 : 0);
        if (level > 2) level = 2;
        const int64_t onset = m_FramePeriodMs != 0 ? int64_t(p.shown)
                                                   : int64_t(p.first + (p.last - p.first) / 2) * scale;
        // The delay is the distance to the onset in quarter units, rounded (a gap of 10 gives 3),
        // and is never less than 1.
        const int64_t ticks = (onset - now + 2) / 4;
        PlaySound(kSoundKindBase[p.kind] + level, ticks < 1 ? 1 : int(ticks > INT32_MAX ? INT32_MAX : ticks));
    }
    m_PendingCount = kept;
}

void cqPool::PlayCueSound(int32_t power) {
    if (m_Mute) return;
    // The strike starts the shot: play time 0.
    QueueSound(kSoundKindCue, SoundLevel(power), 0, 0);
}

void cqPool::PlayBallSound(int32_t x) {
    if (m_Mute) return;
    QueueSound(kSoundKindBall, SoundLevel(x), SimMs(m_SimTime), m_SimTime);
}

void cqPool::PlayRailSound(int32_t x) {
    if (m_Mute) return;
    QueueSound(kSoundKindRail, SoundLevel(x), SimMs(m_SimTime), m_SimTime);
}

void cqPool::PlayPocketSound(int32_t x) {
    if (m_Mute) return;
    // The drop is heard a little after the ball enters, later for a slow ball.
    const uint32_t dropMs = 4u * uint32_t((LoudnessStep(x) >> 1) + 1);
    // The delay is given both in milliseconds and in simulation units, so the merge test and the
    // frame test see the same delayed time. For example, LoudnessStep 63 gives (31 + 1) * 4 = 128
    // ms, and LoudnessStep 0 gives 4 ms.
    QueueSound(kSoundKindPocket, SoundLevel(x), SimMs(m_SimTime) + dropMs,
               m_SimTime + dropMs * (cqSimPerSecond / 1000));
}
