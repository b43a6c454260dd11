// Collision-time prediction: own events and table contacts of each moving
// ball, contact times of ball pairs, and the quartic contact-time solver.
#include <cstring>
#include <initializer_list>

#include "pool/PoolMath.h"
#include "pool/cqPool.h"

using namespace cqm;

// Counts every call of cqSolveContactTime, including those that end in kNone. Nothing in this file
// resets it.
uint64_t g_cqSolverCalls = 0;

namespace {

// Every search below reports "no contact" as kNone and keeps a candidate only when it is strictly
// below the best so far.
constexpr uint32_t kNone = cqTimeNone;

// Value times a time, both as wide integers, narrowed back by 24 bits and
// kept inside the 64-bit range. A value of 32 bits or less gives a product
// that fits in 64 bits, and its shifted result far inside the clamp, so it
// takes the narrow multiply (the same bits).
inline int64_t StepT(int64_t x, uint32_t t) {
    if (x >= INT32_MIN && x <= INT32_MAX) return (x * static_cast<int64_t>(t)) >> 24;
    const __int128 p = (static_cast<__int128>(x) * t) >> 24;
    // The clamp stops at a quarter of the 64-bit range. This leaves room for the Horner steps
    // below to add the next coefficient, or three or four times it, without overflow. The
    // coefficients are already narrowed by 24 bits.
    if (p > INT64_MAX / 4) return INT64_MAX / 4;
    if (p < INT64_MIN / 4) return INT64_MIN / 4;
    return static_cast<int64_t>(p);
}

// (num << 24) / den for a positive denominator, kNone when the quotient
// does not fit in 32 bits or is negative.
// A numerator below 2^39 in size shifts within 64 bits, so it takes the
// narrow division, which rounds the same way (towards zero).
inline uint32_t TimeQuot(int64_t num, int64_t den) {
    // The time comes out in 2^-24 s units. For example, num = 2^20 and den = 2^16 give 2^28, a
    // sixteenth of a second. A result equal to the all-ones value is refused along with larger
    // ones, so it is never taken for a real time.
    if (den == 0) return kNone;
    // |num| below 2^39 times 2^24 stays below 2^63, so the 64-bit product cannot overflow.
    if (num > -(int64_t{1} << 39) && num < (int64_t{1} << 39)) {
        const int64_t q = (num * 16777216) / den;
        if (q < 0 || q >= static_cast<int64_t>(0xFFFFFFFFu)) return kNone;
        return static_cast<uint32_t>(q);
    }
    const __int128 q = (static_cast<__int128>(num) * 16777216) / den;
    if (q < 0 || q >= static_cast<__int128>(0xFFFFFFFFu)) return kNone;
    return static_cast<uint32_t>(q);
}

// Uses only the x and z parts, so any y component is ignored. It narrows by 30 bits with
// round-half-up, so a 2.30 unit vector as one operand leaves the other's units in the result.
inline int32_t DotXZ(const int32_t a[3], const int32_t b[3]) {
    return static_cast<int32_t>(RoundShr(int64_t(a[0]) * b[0] + int64_t(a[2]) * b[2], 30));
}

}  // namespace

// ---------------------------------------------------------------------------
// The quartic contact problem.

void cqBuildQuartic(cqQuartic& q, const int32_t p[3], const int32_t v[3],
                    const int32_t a[3], int32_t radius) {
    // Builds the coefficients of |p + v t + a t^2/2|^2 - radius^2 in t: a0 = p.p - r^2, a1 = 2
    // p.v, a2 = v.v + p.a, a3 = v.a, a4 = a.a/4. A negative value means the centres are closer
    // than radius, so it is an overlap. A positive value means they are apart.
    const int64_t px = p[0], pz = p[2], vx = v[0], vz = v[2], ax = a[0], az = a[2];
    q.a[0] = RoundShr(px * px + pz * pz - int64_t(radius) * radius, 24);
    q.a[1] = RoundShr(2 * (px * vx + pz * vz), 24);
    q.a[2] = RoundShr(vx * vx + vz * vz + px * ax + pz * az, 24);
    q.a[3] = RoundShr(vx * ax + vz * az, 24);
    // The >> 2 is the quarter that comes from squaring a/2. It is applied before the rounding
    // shift of 24.
    q.a[4] = RoundShr((ax * ax + az * az) >> 2, 24);
    q.zeroFlag = 0;
    q.iterations = 0;
}

// Horner form ((((a4 t + a3) t + a2) t + a1) t + a0), with each multiply by t done through StepT,
// which drops 24 bits. Zero means touching and a negative value means overlapping.
int64_t cqQuarticValue(const cqQuartic& q, uint32_t t) {
    int64_t x = q.a[4];
    x = StepT(x, t) + q.a[3];
    x = StepT(x, t) + q.a[2];
    x = StepT(x, t) + q.a[1];
    return StepT(x, t) + q.a[0];
}

// The derivative 4a4 t^3 + 3a3 t^2 + 2a2 t + a1, evaluated the same way. A negative value means
// the gap is closing at t.
int64_t cqQuarticSlope(const cqQuartic& q, uint32_t t) {
    int64_t x = 4 * q.a[4];
    x = StepT(x, t) + 3 * q.a[3];
    x = StepT(x, t) + 2 * q.a[2];
    return StepT(x, t) + q.a[1];
}

namespace {

// A Newton step that went past the contact into an overlap (on a bending
// path the tangent overshoots; far ahead the rounding of the 24.8 terms
// grows): the contact lies between `lo` (apart) and `hi` (overlapping), so
// bisect back to it.
uint32_t BackToContact(const cqQuartic& q, uint32_t lo, uint32_t hi) {
    // Expects value(lo) > 0 and value(hi) < 0. Any midpoint within tolerance [0, 5) ends the
    // search at once. Otherwise lo is returned, so the time given back is always on the side where
    // the pair is still apart.
    while (hi - lo >= 4096) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int64_t f = cqQuarticValue(q, mid);
        if (f >= 0 && f < 5) return mid;
        if (f > 0) lo = mid;
        else hi = mid;
    }
    return lo;
}

// The first time, to within 4096 units, at which a pair touching at 0
// overlaps, given that it overlaps at `hi`.
uint32_t OverlapOnset(const cqQuartic& q, uint32_t hi, uint32_t horizon) {
    // Keeps lo on the side where value >= 0 and hi where the pair overlaps. The answer is hi, the
    // first overlapping sample found, and only if it is below the horizon.
    uint32_t lo = 0;
    while (hi - lo >= 4096) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (cqQuarticValue(q, mid) >= 0) lo = mid;
        else hi = mid;
    }
    return hi < horizon ? hi : kNone;
}

// Newton from t = 0. Returns a time below the horizon or kNone (none or
// beyond the horizon).
uint32_t NewtonFromZero(cqQuartic& q, uint32_t horizon) {
    q.iterations = 0;
    const int64_t a1 = q.a[1];
    // a1 is the slope at t = 0. If it is not negative, the pair is not closing now, and this fast
    // path gives up.
    if (a1 >= 0) return kNone;
    // An existing overlap counts as zero gap, so the first step becomes t = 0 and the contact is
    // reported as immediate.
    const int64_t f0 = q.a[0] > 0 ? q.a[0] : 0;
    const int64_t rate = -a1;
    // This refuses any case where f0 / rate >= 256. Such a quotient shifted by 24 bits would reach
    // 2^32. For example, f0 = 2^20 with rate = 2^12 is refused, since it would give 2^32.
    if (rate <= (f0 >> 8)) return kNone;
    // The first guess is the straight-line time, gap divided by the closing rate at 0. It ignores
    // how the path bends.
    uint32_t t = TimeQuot(f0, rate);
    if (t == kNone || t >= horizon) return kNone;
    if (t == 0) return 0;
    // Only a pair that no longer approaches is given up: a slow approach
    // (a ball rolling up behind another) is a contact all the same, and
    // giving it up lets the two sink into each other.
    int64_t fp = cqQuarticSlope(q, t);
    if (fp >= 0) return kNone;
    uint32_t before = 0;   // the last time known to lie before the contact
    for (;;) {
        const int64_t f = cqQuarticValue(q, t);
        // Within 5 units of touching is accepted as contact. A negative value means this step
        // overshot into overlap, so the contact is bisected between the last apart time and t.
        if (f < 5) return f >= 0 ? t : BackToContact(q, before, t);
        before = t;
        const uint32_t step = TimeQuot(f, -fp);
        if (step == kNone) return kNone;
        const uint64_t nt = uint64_t(t) + step;
        if (nt >= horizon) return kNone;
        t = static_cast<uint32_t>(nt);
        // A step that rounds to zero time means Newton has converged.
        if (step == 0) return t;
        if (++q.iterations > 50) return kNone;
        fp = cqQuarticSlope(q, t);
        // If the slope has turned non-negative, the gap stopped shrinking before it reached zero,
        // so this path finds no contact.
        if (fp >= 0) return kNone;
    }
}

// Finds t0, the later root of f'' = 12a4 t^2 + 6a3 t + 2a2, which reduces to (sqrt(a3^2 - 8/3 a2
// a4) - a3) / (4 a4). There f''' is positive, so f' is at its local minimum: the pair closes
// fastest at t0. The contact is then searched for after t0 if the pair is still apart there, or
// before t0 if it overlaps.
uint32_t FullSolve(cqQuartic& q, uint32_t horizon) {
    const int64_t a2 = q.a[2], a3 = q.a[3], a4 = q.a[4];
    const int64_t den = 4 * a4;
    // 4 a4 must be positive, which means nonzero relative acceleration, and must fit in 32 bits
    // for the high-word multiply below.
    if (den <= 0 || den > 0xFFFFFFFFll) return kNone;
    // 8/3 a4: the product of 4 a4 with 0xAAAAAAAB, high word.
    const int64_t k = static_cast<int64_t>((uint64_t(den) * 0xAAAAAAABull) >> 32);
    const __int128 disc = static_cast<__int128>(a3) * a3 - static_cast<__int128>(a2) * k;
    if (disc < 0) return kNone;
    // The discriminant is saturated to 64 bits so that Sqrt64 can take it.
    const uint64_t d64 = disc > static_cast<__int128>(UINT64_MAX) ? UINT64_MAX : static_cast<uint64_t>(disc);
    const int64_t root = Sqrt64(d64);
    const __int128 t0w = (static_cast<__int128>(root - a3) * 16777216) / den;
    // t0 must fit in a signed 32-bit time before it is used as a sample point.
    if (t0w >= static_cast<__int128>(0x80000000ll) || t0w <= -static_cast<__int128>(0x80000000ll))
        return kNone;
    const int64_t t0s = static_cast<int64_t>(t0w);
    if (t0s < 0) return kNone;   // the steepest approach lies in the past
    const uint32_t t0 = static_cast<uint32_t>(t0s);
    int64_t f = cqQuarticValue(q, t0);
    // The pair is still apart at the point of fastest closing. If the slope there is not negative,
    // the gap does not close after t0. Otherwise Newton steps forward from t0.
    if (f >= 0) {
        if (t0 >= horizon) return kNone;
        int64_t fp = cqQuarticSlope(q, t0);
        if (fp >= 0) return kNone;
        if (f < 5) return t0;
        uint32_t t = t0;
        q.iterations = 0;
        for (;;) {
            const uint32_t step = TimeQuot(f, -fp);
            if (step == kNone) return kNone;
            const uint64_t nt = uint64_t(t) + step;
            if (nt >= horizon) return kNone;
            t = static_cast<uint32_t>(nt);
            // A step below 8 units counts as converged.
            if (step < 8) return t;
            if (++q.iterations > 50) return kNone;
            f = cqQuarticValue(q, t);
            if (f < 5) return t;
            fp = cqQuarticSlope(q, t);
            if (fp >= 0) return kNone;
        }
    }
    // If the pair already overlaps at t0 = 0, the contact is now.
    if (t0 == 0) return horizon > 0 ? 0 : kNone;   // overlapping now
    // f(t0) < 0: the root lies in (0, t0); bisect.
    uint32_t lo = 0, hi = t0, t = t0 / 2;
    // f(t0) < 0 while Newton from zero found nothing. Bisection starts at t0/2 on (0, t0) and
    // keeps lo on the apart side.
    if (t == 0) return kNone;
    for (int guard = 0; guard < 80; ++guard) {
        f = cqQuarticValue(q, t);
        if (f > 0) {
            // Apart by less than 8 units, or a bracket narrower than 4096 units, is accepted as
            // the contact time. The time is still checked against the horizon.
            if (f < 8) return t < horizon ? t : kNone;
            if (t >= horizon) return kNone;
            lo = t;
            t = static_cast<uint32_t>((uint64_t(t) + hi) / 2);
            if (t - lo < 4096) return t < horizon ? t : kNone;
        } else {
            hi = t;
            t = static_cast<uint32_t>((uint64_t(lo) + t) / 2);
            // The bisection has shrunk to t = 0. An exact zero is reported as contact now only for
            // quartics built with zeroFlag set, which the jaw point searches set.
            if (t == 0) {
                if (f == 0 && q.zeroFlag) return 0;
                // Touching now, and the gap that opens before they close
                // again is too thin to show: they meet where the overlap
                // begins.
                return q.a[0] >= 0 ? OverlapOnset(q, t0, horizon) : kNone;
            }
        }
    }
    return t < horizon ? t : kNone;
}

}  // namespace

// Newton from zero is the cheap path. The full solve runs only when Newton fails and the caller
// asks for it.
uint32_t cqSolveContactTime(cqQuartic& q, uint32_t horizon, bool full) {
    ++g_cqSolverCalls;
    const uint32_t t = NewtonFromZero(q, horizon);
    if (t != kNone || !full) return t;
    return FullSolve(q, horizon);
}

// ---------------------------------------------------------------------------
// Rolling contacts.

uint32_t cqPool::RollTime(int32_t s, int32_t v) const {
    // The ball rolls with constant deceleration k, so s = v t - k t^2/2 and t = (v - sqrt(v^2 -
    // 2ks)) / k. A negative discriminant means the ball stops before it covers s. For example, v =
    // k and s = v/2 give disc = 0 and t = 2^24, one second.
    if (s < 0 || v < 1) return kNone;
    if (s == 0) return 0;
    const int64_t k = m_RollDecel;
    const int64_t disc = int64_t(v) * v - 2 * k * s;
    if (disc < 0) return kNone;
    const int64_t diff = int64_t(v) - Sqrt64(static_cast<uint64_t>(disc));
    if (diff < 0) return kNone;
    const uint64_t num = uint64_t(diff) << 24;
    const uint64_t quot = num / uint64_t(k);
    const uint64_t rem = num % uint64_t(k);
    // The quotient is rounded to the nearest unit by comparing twice the remainder with k.
    const uint64_t t = quot + (rem * 2 >= uint64_t(k) ? 1 : 0);
    if (t >= 0xFFFFFFFFull) return kNone;
    return static_cast<uint32_t>(t);
}

uint32_t cqPool::RollCushionTime(const cqBallMotion& m, int elem) const {
    int32_t dn, gap;
    switch (elem) {
    case cqElemCushionLeft:
        // Only a cushion the ball is heading towards is considered. dn is the size of the
        // direction's component along that cushion's normal.
        if (m.dir[0] >= 0) return kNone;
        dn = -m.dir[0];
        gap = Sat32(int64_t(m.pos[0]) - m_RailMinX);
        break;
    case cqElemCushionRight:
        if (m.dir[0] <= 0) return kNone;
        dn = m.dir[0];
        gap = Sat32(int64_t(m_RailMaxX) - m.pos[0]);
        break;
    case cqElemCushionNear:
        if (m.dir[2] >= 0) return kNone;
        dn = -m.dir[2];
        gap = Sat32(int64_t(m.pos[2]) - m_RailMinZ);
        break;
    default:
        if (m.dir[2] <= 0) return kNone;
        dn = m.dir[2];
        gap = Sat32(int64_t(m_RailMaxZ) - m.pos[2]);
        break;
    }
    // A ball already past the rail limit (put there by a pair's separation,
    // or so placed) meets the cushion at once rather than running through.
    if (gap < 0) gap = 0;
    // The distance along the path to the rail limit is gap / dn, with dn in 2.30 and rounded to
    // nearest. For example, dn = 2^29 (one half) gives path = 2 * gap.
    const int64_t path = ((int64_t(gap) << 30) + dn / 2) / dn;
    if (path > INT32_MAX) return kNone;
    const bool side = elem == cqElemCushionLeft || elem == cqElemCushionRight;
    const int axisOther = side ? 2 : 0;
    const int32_t other = Sat32(int64_t(m.pos[axisOther]) + MulShrS30(int32_t(path), m.dir[axisOther]));
    // The coordinate along the rail where the ball arrives must lie within the cushion's span.
    // Otherwise the ball is heading into a pocket mouth, which is left to the jaw and pocket
    // searches.
    if (side ? !InSideCushionSpan(other) : !InEndCushionSpan(other)) return kNone;
    return RollTime(static_cast<int32_t>(path), m.speed);
}

// The side of the table a jaw lies on is taken from which rail limit its line point sits on or
// beyond. The given point is on the pocket side if it lies at or past that same limit. A line
// point inside all four limits always gives false.
bool cqPool::OnPocketSide(int jaw, int32_t x, int32_t z) const {
    const int32_t* P = m_JawLine[jaw];
    if (P[0] <= m_RailMinX) return x <= P[0];
    if (P[0] >= m_RailMaxX) return x >= P[0];
    if (P[2] <= m_RailMinZ) return z <= P[2];
    if (P[2] >= m_RailMaxZ) return z >= P[2];
    return false;
}

uint32_t cqPool::RollJawFaceTime(const cqBallMotion& m, int jaw) const {
    const int32_t* P = m_JawLine[jaw];
    const int32_t* n = m_JawNormal[jaw];
    // approach is the closing speed per unit path towards the face. A zero or negative value means
    // the ball is moving parallel to the face or away from it.
    const int32_t approach = -DotXZ(m.dir, n);
    if (approach <= 0) return kNone;
    const int32_t rel[3] = {Sat32(int64_t(m.pos[0]) - P[0]), 0, Sat32(int64_t(m.pos[2]) - P[2])};
    const int32_t gap = DotXZ(rel, n);
    // gap is the signed distance of the centre from the face line along its normal. A ball already
    // behind the face finds no contact.
    if (gap < 0) return kNone;
    const int64_t path = (int64_t(gap) << 30) / approach;
    if (path > INT32_MAX) return kNone;
    const int32_t cx = Sat32(int64_t(m.pos[0]) + MulShrS30(int32_t(path), m.dir[0]));
    const int32_t cz = Sat32(int64_t(m.pos[2]) + MulShrS30(int32_t(path), m.dir[2]));
    // A jaw face only counts where the contact point lies on the pocket side of the rail limit.
    if (!OnPocketSide(jaw, cx, cz)) return kNone;
    return RollTime(static_cast<int32_t>(path), m.speed);
}

uint32_t cqPool::RollCircleTime(const cqBallMotion& m, const int32_t centre[3],
                                int32_t radius, bool pocket) const {
    // This is a ray-circle test. proj is how far along the path the closest approach lies, and
    // disc = proj^2 + r^2 - |D|^2. For example, a centre 10 straight ahead with r = 2 gives disc =
    // 4 and path = 8.
    const int32_t D[3] = {Sat32(int64_t(centre[0]) - m.pos[0]), 0, Sat32(int64_t(centre[2]) - m.pos[2])};
    const int32_t proj = DotXZ(D, m.dir);
    if (proj < 0) return kNone;
    const int64_t disc = int64_t(proj) * proj + int64_t(radius) * radius -
                         (int64_t(D[0]) * D[0] + int64_t(D[2]) * D[2]);
    // For pockets a grazing touch (disc == 0) is not a contact.
    if (disc < 0 || (pocket && disc == 0)) return kNone;
    int64_t path = int64_t(proj) - Sqrt64(static_cast<uint64_t>(disc));
    // A ball already inside the circle gets path 0, which is contact at once.
    if (path < 0) path = 0;
    return RollTime(static_cast<int32_t>(path), m.speed);
}

// ---------------------------------------------------------------------------
// Own events and table contacts.

// A cushion or pocket found first spares the jaw points only for a ball
// rolling straight from inside the rail limits: it leaves them once, at that
// contact, before it could reach a jaw point. A ball already in a pocket
// mouth, or sliding on a curve through a mouth, can meet a jaw point first.
bool cqPool::SkipJawPoints(const cqBallMotion& m, uint16_t partner) const {
    // The jaw points are skipped only for a rolling ball whose best partner so far is in 16 to 27,
    // and whose centre lies inside all four rail limits.
    if (!(partner >= 16 && partner <= 27) || m.state != cqStateRolling) return false;
    return m.pos[0] >= m_RailMinX && m.pos[0] <= m_RailMaxX && m.pos[2] >= m_RailMinZ && m.pos[2] <= m_RailMaxZ;
}

void cqPool::PredictRolling(int ball, uint32_t& best, uint16_t& partner) {
    const cqBallMotion& m = m_Motion[ball];
    bool sideHit = false;
    // If either side cushion beats the best time, the end cushions are not tried at all.
    for (int elem : {int(cqElemCushionLeft), int(cqElemCushionRight)}) {
        const uint32_t t = RollCushionTime(m, elem);
        if (t < best) { best = t; partner = uint16_t(elem); sideHit = true; }
    }
    if (!sideHit) {
        for (int elem : {int(cqElemCushionNear), int(cqElemCushionFar)}) {
            const uint32_t t = RollCushionTime(m, elem);
            if (t < best) { best = t; partner = uint16_t(elem); }
        }
    }
    for (int i = 0; i < 12; ++i) {
        const uint32_t t = RollJawFaceTime(m, i);
        if (t < best) { best = t; partner = uint16_t(cqElemJawFace + i); }
    }
    // SkipJawPoints reads the partner chosen so far. For that reason the jaw points are tried
    // after the cushions and faces have been tried.
    if (!SkipJawPoints(m, partner)) {
        for (int i = 0; i < 12; ++i) {
            const uint32_t t = RollCircleTime(m, m_JawPoint[i], 0x10000, false);
            if (t < best) { best = t; partner = uint16_t(cqElemJawPoint + i); }
        }
    }
    // Every element must strictly beat the best time. On a tie the element tried earlier keeps the
    // contact.
    for (int k = 0; k < 6; ++k) {
        const uint32_t t = RollCircleTime(m, m_PocketCentre[k], 0x24000, true);
        if (t < best) { best = t; partner = uint16_t(cqElemPocket + k); }
    }
}

void cqPool::PredictSliding(int ball, uint32_t& best, uint16_t& partner) {
    const cqBallMotion& m = m_Motion[ball];
    const int32_t v[3] = {MulShrS30(m.speed, m.dir[0]), 0, MulShrS30(m.speed, m.dir[2])};
    const int32_t a[3] = {MulShrS30(m_SlideDecel, m.fric[0]), 0, MulShrS30(m_SlideDecel, m.fric[2])};

    // Position along one axis at t.
    auto posAt = [&](int ax, uint32_t t) -> int64_t {
        // pos(t) = p + v t + a t^2 / 2. Each MulT drops 24 bits for the 2^-24 s time.
        return int64_t(m.pos[ax]) + MulT(int64_t(v[ax]) + MulT(a[ax] / 2, t), t);
    };

    // Cushions: a quadratic in each axis.
    const int elems[4] = {cqElemCushionLeft, cqElemCushionRight, cqElemCushionNear, cqElemCushionFar};
    for (int elem : elems) {
        const bool side = elem == cqElemCushionLeft || elem == cqElemCushionRight;
        const int ax = side ? 0 : 2, other = side ? 2 : 0;
        const bool low = elem == cqElemCushionLeft || elem == cqElemCushionNear;
        const int32_t limit = side ? (low ? m_RailMinX : m_RailMaxX) : (low ? m_RailMinZ : m_RailMaxZ);
        const int64_t g = int64_t(limit) - m.pos[ax];
        const int64_t vx = v[ax], axv = a[ax];
        uint32_t cand[2] = {kNone, kNone};
        // Past the rail limit and still heading out: the contact is now.
        const bool beyond = low ? g > 0 : g < 0;
        // Already past the rail limit and still moving outward means the contact is at once.
        if (beyond && (low ? vx <= 0 : vx > 0)) {
            cand[0] = 0;
        } else if (Abs64(2 * g) >= 256) {
            // The roots of (a/2) t^2 + v t - g = 0 are taken as 2g / (v -/+ q). This form never
            // divides by a, so zero acceleration still gives a root. Each denominator is made
            // positive for TimeQuot by negating both parts.
            const int64_t disc = vx * vx + 2 * g * axv;
            if (disc < 0) continue;
            const int64_t q = Sqrt64(static_cast<uint64_t>(disc));
            if (q - vx != 0) {
                const int64_t den = q - vx, num = -2 * g;
                cand[0] = den > 0 ? TimeQuot(num, den) : TimeQuot(-num, -den);
            }
            if (q + vx != 0) {
                const int64_t den = q + vx, num = 2 * g;
                cand[1] = den > 0 ? TimeQuot(num, den) : TimeQuot(-num, -den);
            }
        } else {
            // Within 128 units of the limit, g counts as zero. The roots are then now, and -2v/a,
            // the time the ball comes back to the limit.
            cand[0] = 0;
            if (axv != 0) cand[1] = axv > 0 ? TimeQuot(-2 * vx, axv) : TimeQuot(2 * vx, -axv);
        }
        for (uint32_t t : cand) {
            if (t == kNone || t >= best) continue;
            const int64_t vel = vx + MulT(axv, t);
            // A root counts only if the ball is moving into the cushion at that time: outward on
            // the low side, outward on the high side.
            if (low ? vel > 0 : vel <= 0) continue;
            const int32_t o = Sat32(posAt(other, t));
            if (side ? !InSideCushionSpan(o) : !InEndCushionSpan(o)) continue;
            best = t;
            partner = uint16_t(elem);
        }
    }

    // Jaw faces.
    for (int i = 0; i < 12; ++i) {
        const int32_t* P = m_JawLine[i];
        const int32_t* n = m_JawNormal[i];
        const int32_t rel[3] = {Sat32(int64_t(m.pos[0]) - P[0]), 0, Sat32(int64_t(m.pos[2]) - P[2])};
        // h0, vn and an are the normal components of distance, velocity and acceleration. The face
        // is reached where h0 + vn t + an t^2/2 = 0.
        const int64_t h0 = DotXZ(rel, n), vn = DotXZ(v, n), an = DotXZ(a, n);
        uint32_t cand[2] = {kNone, kNone};
        // Within 512 units of the face the ball counts as on it: the roots are now, and -2 vn /
        // an.
        if (Abs64(2 * h0) < 1024) {
            cand[0] = 0;
            if (an != 0) cand[1] = an > 0 ? TimeQuot(-2 * vn, an) : TimeQuot(2 * vn, -an);
        } else {
            // The roots are taken as -2h0 / (vn +/- q), which is the same division-free form as
            // the cushions use.
            const int64_t disc = vn * vn - 2 * an * h0;
            if (disc < 0) continue;
            const int64_t q = Sqrt64(static_cast<uint64_t>(disc));
            if (q - vn != 0) {
                const int64_t den = q - vn, num = 2 * h0;
                cand[0] = den > 0 ? TimeQuot(num, den) : TimeQuot(-num, -den);
            }
            if (q + vn != 0) {
                const int64_t den = q + vn, num = -2 * h0;
                cand[1] = den > 0 ? TimeQuot(num, den) : TimeQuot(-num, -den);
            }
        }
        for (uint32_t t : cand) {
            if (t == kNone || t >= best) continue;
            if (vn + MulT(an, t) >= 0) continue;
            const int32_t x = Sat32(posAt(0, t)), z = Sat32(posAt(2, t));
            // A contact point inside the rail rectangle is not in a pocket mouth, so no face is
            // there.
            if (x >= m_RailMinX && x <= m_RailMaxX && z >= m_RailMinZ && z <= m_RailMaxZ) continue;
            if (!OnPocketSide(i, x, z)) continue;
            best = t;
            partner = uint16_t(cqElemJawFace + i);
        }
    }

    // Jaw points and pockets: circles, by the quartic.
    if (!SkipJawPoints(m, partner)) {
        for (int i = 0; i < 12; ++i) {
            const int32_t rel[3] = {Sat32(int64_t(m.pos[0]) - m_JawPoint[i][0]), 0,
                                    Sat32(int64_t(m.pos[2]) - m_JawPoint[i][2])};
            cqQuartic q;
            cqBuildQuartic(q, rel, v, a, 0x10000);
            // zeroFlag makes FullSolve report an exact touch that collapses to t = 0 as contact
            // now. The pocket quartics below leave it clear.
            q.zeroFlag = 1;
            // Using best as the horizon means only a jaw point reached earlier than any contact
            // already found can win.
            const uint32_t t = cqSolveContactTime(q, best, true);
            if (t < best) { best = t; partner = uint16_t(cqElemJawPoint + i); }
        }
    }
    for (int k = 0; k < 6; ++k) {
        const int32_t rel[3] = {Sat32(int64_t(m.pos[0]) - m_PocketCentre[k][0]), 0,
                                Sat32(int64_t(m.pos[2]) - m_PocketCentre[k][2])};
        cqQuartic q;
        cqBuildQuartic(q, rel, v, a, 0x24000);
        const uint32_t t = cqSolveContactTime(q, best, true);
        if (t < best) { best = t; partner = uint16_t(cqElemPocket + k); }
    }
}

void cqPool::PredictTableEvents() {
    for (int i = 0; i < 16; ++i) {
        const cqBallMotion& m = m_Motion[i];
        OwnEvent& own = m_Own[i];
        // A ball at rest or off the table has no own event. It is marked valid so that it is not
        // searched again until InvalidateBall.
        if (m.state & cqStateRestOrOff) {
            own.time = kNone;
            own.partner = uint16_t(i);
            own.valid = 1;
            continue;
        }
        if (own.valid) continue;
        // The ball's own event from OwnEventTime is the bound every table contact must beat. If it
        // wins, the partner stays the ball itself.
        uint32_t best = OwnEventTime(m);
        uint16_t partner = uint16_t(i);
        if (m.state == cqStateRolling) PredictRolling(i, best, partner);
        else if (m.state == cqStateSliding) PredictSliding(i, best, partner);
        // The stored time is absolute: the relative best plus the start of the current motion.
        own.time = best == kNone ? kNone : m.start + best;
        own.partner = partner;
        own.valid = 1;
    }
}

// ---------------------------------------------------------------------------
// Ball pairs.

uint32_t cqPool::RollBallTime(const int32_t pA[3], const int32_t dA[3], int32_t speed,
                              const int32_t pB[3]) const {
    const int32_t D[3] = {Sat32(int64_t(pB[0]) - pA[0]), 0, Sat32(int64_t(pB[2]) - pA[2])};
    const int32_t proj = DotXZ(D, dA);
    if (proj < 0) return kNone;
    const int64_t disc = int64_t(proj) * proj + (int64_t(4) << 32) -
                         (int64_t(D[0]) * D[0] + int64_t(D[2]) * D[2]);
    if (disc <= 0) return kNone;
    const int64_t root = Sqrt64(static_cast<uint64_t>(disc));
    if (root == 0) return kNone;
    const int64_t s = int64_t(proj) - root;
    if (s < 1) return 0;
    return RollTime(Sat32(s), speed);
}

void cqPool::PredictPairEvents() {
    const cqBallState* f = CurFrame();
    for (int i = 0; i < 16; ++i) {
        if (!(f[i].state & cqStateMoving)) continue;
        // Velocity goes in [0..2] and acceleration in [3..5]. These are the v and a layouts that
        // cqBuildQuartic reads.
        m_Kin[i][0] = MulShrS30(f[i].speed, f[i].dir[0]);
        m_Kin[i][1] = 0;
        m_Kin[i][2] = MulShrS30(f[i].speed, f[i].dir[2]);
        if (f[i].state == cqStateSliding) {
            m_Kin[i][3] = MulShrS30(m_SlideDecel, m_Motion[i].fric[0]);
            m_Kin[i][5] = MulShrS30(m_SlideDecel, m_Motion[i].fric[2]);
        } else {
            // A rolling ball decelerates straight against its direction of travel. A sliding ball
            // decelerates along its friction direction instead.
            m_Kin[i][3] = -MulShrS30(m_RollDecel, f[i].dir[0]);
            m_Kin[i][5] = -MulShrS30(m_RollDecel, f[i].dir[2]);
        }
        m_Kin[i][4] = 0;
    }
    const uint32_t now = m_SimTime;
    for (int A = 0; A < 16; ++A) {
        const cqBallState& sa = f[A];
        if (!(sa.state & cqStateMoving)) continue;
        uint32_t* row = m_PairRow[A];
        for (int B = 0; B < 16; ++B) {
            // Only entries reset to kNone by InvalidateBall are recomputed. The others keep their
            // cached absolute time or cqTimeNoContact.
            if (B == A || row[B] != kNone) continue;
            const cqBallState& sb = f[B];
            if (sb.state == cqStateOffTable) continue;
            uint32_t t;
            if (sb.state & (cqStateRest | cqStateSpinning)) {
                if (sa.state == cqStateRolling) {
                    t = RollBallTime(sa.pos, sa.dir, sa.speed, sb.pos);
                } else {
                    const int32_t rel[3] = {Sat32(int64_t(sa.pos[0]) - sb.pos[0]), 0,
                                            Sat32(int64_t(sa.pos[2]) - sb.pos[2])};
                    cqQuartic q;
                    cqBuildQuartic(q, rel, &m_Kin[A][0], &m_Kin[A][3], 0x20000);
                    // The horizon is the time left before A's own event. A contact later than that
                    // would be after A's motion has changed.
                    t = cqSolveContactTime(q, m_Own[A].time - now, true);
                }
            } else {
                // Two moving balls are solved once, in the row of the lower index, with relative
                // position, velocity and acceleration.
                if (B < A) continue;
                const int32_t rel[3] = {Sat32(int64_t(sa.pos[0]) - sb.pos[0]), 0,
                                        Sat32(int64_t(sa.pos[2]) - sb.pos[2])};
                const int32_t rv[3] = {m_Kin[A][0] - m_Kin[B][0], 0, m_Kin[A][2] - m_Kin[B][2]};
                const int32_t ra[3] = {m_Kin[A][3] - m_Kin[B][3], 0, m_Kin[A][5] - m_Kin[B][5]};
                cqQuartic q;
                cqBuildQuartic(q, rel, rv, ra, 0x20000);
                const uint32_t ta = m_Own[A].time - now, tb = m_Own[B].time - now;
                const bool bothRolling = sa.state == cqStateRolling && sb.state == cqStateRolling;
                // The full solver is used unless both balls roll, and then only when
                // m_FullSolverRolling is set. The horizon is whichever own event of the two comes
                // first.
                t = cqSolveContactTime(q, ta < tb ? ta : tb, !bothRolling || m_FullSolverRolling);
            }
            // A pair with no contact is stored as cqTimeNoContact rather than kNone, so the next
            // call does not solve it again.
            row[B] = t == kNone ? cqTimeNoContact : now + t;
        }
    }
}

void cqPool::InvalidateBall(int ball) {
    std::memset(m_PairRow[ball], 0xFF, 16 * sizeof(uint32_t));
    // The ball's row and column both become kNone. Pairs with this ball as either member are then
    // recomputed, and so is its own event.
    for (int i = 0; i < 16; ++i) m_PairRow[i][ball] = kNone;
    m_Own[ball].valid = 0;
}

void cqPool::InvalidateBatch() {
    // The batch holds m_BatchBytes / 2 entries. A partner below 16 is a ball and needs its caches
    // cleared. Table elements have no pair rows.
    const int n = int(m_BatchBytes / 2);
    for (int i = 0; i < n; ++i) {
        InvalidateBall(m_Batch[i].ball);
        if (m_Batch[i].partner < 16) InvalidateBall(m_Batch[i].partner);
    }
}

// Stops every ball where it is: the end of a shot that ran into a safety
// limit.
void cqPool::ForceStop() {
    cqBallState* f = CurFrame();
    for (int i = 0; i < 16; ++i) {
        if (f[i].state & (cqStateMoving | cqStateSpinning)) {
            SetAtRest(f[i]);
            RecordBallMotion(f[i], m_Motion[i]);
            m_Motion[i].start = m_SimTime;
            InvalidateBall(i);
            m_Own[i].time = kNone;
            m_Own[i].valid = 1;
        }
    }
    m_ForcedStop = 1;
    // An empty batch and no next delta make FindNextEvent report that no batch remains.
    m_BatchBytes = 0;
    m_NextDelta = kNone;
}

void cqPool::FindNextEvent() {
    // If a safety limit is hit, the shot ends with every ball stopped instead of predicting
    // further.
    if (m_EventCount >= cqMaxEventsPerShot || m_ZeroRun >= cqMaxZeroTimeEvents ||
        m_SimTime >= cqMaxShotTime) {
        ForceStop();
        m_HaveBatch = 0;
        return;
    }
    // Table events must come first, because the pair searches take their horizons from m_Own.
    PredictTableEvents();
    PredictPairEvents();
    SelectEarliestEvents();
    // A batch whose time would pass the shot's maximum time stops the shot. ForceStop clears the
    // batch, so m_HaveBatch becomes false.
    if (m_BatchBytes != 0 && uint64_t(m_SimTime) + m_NextDelta > cqMaxShotTime) {
        ForceStop();
    }
    m_HaveBatch = m_BatchBytes != 0;
}

// ---------------------------------------------------------------------------
// Aim preview: how far the striker rolls at 48 radii per second before its
// first contact.

int32_t cqPool::GetAimLineLength(int32_t dx, int32_t dz) {
    LoadRingFromLayout(0);
    const int striker = m_Striker & 15;
    // The striker's entry in the ring is overwritten with a rolling motion along (dx, dz), with
    // its spin axis perpendicular in the table plane. dx and dz are read as the 2.30 direction the
    // rolling searches expect.
    cqBallState& s = m_Ring[striker];
    if (s.state == cqStateOffTable) {
        BeginSimulation();
        return 0;
    }
    s.speed = 48 << 16;
    s.spin = 48 << 16;
    s.axis[0] = -dz;
    s.axis[1] = 0;
    s.axis[2] = dx;
    s.dir[0] = dx;
    s.dir[1] = 0;
    s.dir[2] = dz;
    s.state = cqStateRolling;
    BeginSimulation();
    const cqBallMotion& m = m_Motion[striker];
    uint32_t best = kNone;
    for (int b = 0; b < 16; ++b) {
        if (b == striker || m_Ring[b].state == cqStateOffTable) continue;
        // Here every target uses the straight rolling path. There is no side-before-end cushion
        // order and no jaw point skipping, so the earliest of every kind is taken.
        const uint32_t t = RollBallTime(m.pos, m.dir, m.speed, m_Ring[b].pos);
        if (t < best) best = t;
    }
    for (int k = 0; k < 6; ++k) {
        const uint32_t t = RollCircleTime(m, m_PocketCentre[k], 0x24000, true);
        if (t < best) best = t;
    }
    for (int i = 0; i < 12; ++i) {
        const uint32_t t = RollJawFaceTime(m, i);
        if (t < best) best = t;
    }
    for (int elem : {int(cqElemCushionLeft), int(cqElemCushionRight), int(cqElemCushionNear),
                     int(cqElemCushionFar)}) {
        const uint32_t t = RollCushionTime(m, elem);
        if (t < best) best = t;
    }
    for (int i = 0; i < 12; ++i) {
        const uint32_t t = RollCircleTime(m, m_JawPoint[i], 0x10000, false);
        if (t < best) best = t;
    }
    if (best == kNone) best = OwnEventTime(m);   // rolls to a stop first
    // The distance rolled by the contact time is v t - (k/2) t^2, which is the same motion
    // RollTime inverts.
    return Sat32(MulT(int64_t(48 << 16) - MulT(m_HalfRollDecel, best), best));
}
