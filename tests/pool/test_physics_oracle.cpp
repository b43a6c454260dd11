// The fixed-point model against a double-precision reference written from
// the same laws and constants: the cue strike, the five motion laws and
// the contact times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "PoolTestUtil.h"

using namespace pooltest;

namespace {

// ---- the reference ---------------------------------------------------------

constexpr double kRoll = 3.75, kSpin = 30.0, kSlide = 256.0 * 2 / 7, kSlideSpin = 256.0 * 5 / 7;

struct RefStrike {
    double speed, spin, axis[3];
};

RefStrike Strike(double P, double a, double b, double elevRad, double dx, double dz) {
    const double r2 = a * a + b * b, r = std::sqrt(r2);
    const double D = 2 + 5 * r2, s = std::sin(elevRad), c = std::cos(elevRad);
    RefStrike out;
    out.speed = 2 * P / D * c;
    out.spin = 5 * r * P / D;
    double ax[3] = {b * dz - a * s * dx, a * c, -b * dx - a * s * dz};
    const double len = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    for (int i = 0; i < 3; ++i) out.axis[i] = len > 0 ? ax[i] / len : 0;
    if (len == 0) {
        out.axis[0] = -dz;
        out.axis[1] = 0;
        out.axis[2] = dx;
    }
    return out;
}

struct RefBall {
    double p[2];      // x, z
    double v[2];
    double w[3];
};

// Sliding: friction direction u fixed for the whole segment.
RefBall Slide(const RefBall& b0, double t) {
    const double sx = b0.v[0] - b0.w[2], sz = b0.v[1] + b0.w[0];
    const double sl = std::hypot(sx, sz);
    const double ux = sl > 0 ? -sx / sl : 0, uz = sl > 0 ? -sz / sl : 0;
    RefBall b = b0;
    b.p[0] += b0.v[0] * t + 0.5 * kSlide * ux * t * t;
    b.p[1] += b0.v[1] * t + 0.5 * kSlide * uz * t * t;
    b.v[0] += kSlide * ux * t;
    b.v[1] += kSlide * uz * t;
    b.w[0] += kSlideSpin * uz * t;
    b.w[2] -= kSlideSpin * ux * t;
    return b;
}

// Rolling along d with speed V: returns the position only.
void Roll(const double p0[2], const double d[2], double V, double t, double out[2]) {
    const double dist = V * t - 0.5 * kRoll * t * t;
    out[0] = p0[0] + dist * d[0];
    out[1] = p0[1] + dist * d[1];
}

// First time in [0, horizon] at which |q(t)| reaches R, scanning densely
// then bisecting; -1 when none. q is a quadratic path.
template <class Path>
double FirstContact(Path path, double R, double horizon, int steps = 20000) {
    double prev = 0, prevF = 0;
    for (int i = 0; i <= steps; ++i) {
        const double t = horizon * i / steps;
        double q[2];
        path(t, q);
        const double f = q[0] * q[0] + q[1] * q[1] - R * R;
        if (i == 0 && f <= 0) return 0;
        if (f <= 0) {
            double lo = prev, hi = t;
            for (int k = 0; k < 60; ++k) {
                const double mid = 0.5 * (lo + hi);
                path(mid, q);
                if (q[0] * q[0] + q[1] * q[1] - R * R > 0) lo = mid;
                else hi = mid;
            }
            return hi;
        }
        prev = t;
        prevF = f;
    }
    (void)prevF;
    return -1;
}

double Rnd(ssRand& r, double lo, double hi) { return lo + (hi - lo) * (r.Next() / 32767.0); }

}  // namespace

// ---- the cue strike ----------------------------------------------------------

TEST(PhysicsOracle, StrikeMatchesReference) {
    struct Case {
        double power, a, b;
        uint32_t elevation;
        double dx, dz;
    } cases[] = {
        {20, 0, 0, 0, 0, 1},          // centre hit
        {100, 0, -0.5, 0, 0, 1},      // follow
        {100, 0, 0.6, 0, 1, 0},       // draw
        {250, 0.4, 0, 0, -0.6, 0.8},  // side
        {400, 0.3, -0.3, 0x2000, 0.8, 0.6},  // elevated with English
        {640, -0.5, 0.5, 0x1000, -1, 0},
        {5, 0.1, 0.1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        PoolRig r;
        r.Place(0, 0, 0);
        r.Aim(c.dx, c.dz, c.power, -c.a, c.b, c.elevation);  // tip x is negated English
        r.pool->m_Match.tip[0] = Fx(c.a);
        r.pool->StartShotWithPower(Fx(c.power));
        const cqBallState& s = r.pool->m_Ring[0];
        const double elev = c.elevation / double(0x40000) * 6.283185307179586;
        const RefStrike ref = Strike(c.power, c.a, c.b, elev, c.dx, c.dz);
        SCOPED_TRACE(testing::Message() << "power " << c.power << " a " << c.a << " b " << c.b);
        EXPECT_NEAR(Dbl(s.speed), ref.speed, 1e-3 * c.power + 1e-3);
        EXPECT_NEAR(Dbl(s.spin), ref.spin, 1e-3 * c.power + 1e-3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(DQ(s.axis[i]), ref.axis[i], 2e-3);
        // The energy of the struck ball never exceeds a centre hit's.
        const double v = Dbl(s.speed), w = Dbl(s.spin);
        EXPECT_LE(v * v + 0.4 * w * w, c.power * c.power * 1.0001);
        if (c.a == 0 && c.b == 0) {
            EXPECT_EQ(s.state, cqStateSliding);
            EXPECT_EQ(s.spin, 0);
            EXPECT_EQ(s.speed, Fx(c.power));
        }
    }
}

// Follow of exactly 0.4 radii with a level cue gives natural roll (5 r / 2 =
// 1): the ball starts rolling with no sliding segment.
TEST(PhysicsOracle, NaturalRollStrikeStartsRolling) {
    PoolRig r;
    r.Place(0, 0, 0);
    r.Aim(1, 0, 64, 0, -0.4);
    r.pool->StartShotWithPower(r.pool->m_Match.power);
    const cqBallState& s = r.pool->m_Ring[0];
    EXPECT_NEAR(Dbl(s.speed), Dbl(s.spin), 1e-3);
    // Exact natural roll is rare in fixed point; when the products agree
    // the ball rolls, otherwise the slide lasts only a moment.
    if (s.state == cqStateSliding) {
        EXPECT_LT(Dbl(r.pool->m_Motion[0].skid), 0.01);
    } else {
        EXPECT_EQ(s.state, cqStateRolling);
    }
}

// ---- the motion laws -------------------------------------------------------

TEST(PhysicsOracle, MotionLawsMatchReference) {
    ssRand rng(99);
    PoolRig r;
    cqPool& p = *r.pool;
    for (int n = 0; n < 400; ++n) {
        cqBallMotion m;
        std::memset(&m, 0, sizeof m);
        m.quat[0] = 0x40000000;
        const double ang = Rnd(rng, 0, 6.283185307179586);
        const double dx = std::cos(ang), dz = std::sin(ang);
        m.pos[0] = Fx(Rnd(rng, -15, 15));
        m.pos[2] = Fx(Rnd(rng, -30, 30));
        m.dir[0] = Q30(dx);
        m.dir[2] = Q30(dz);
        const double V = Rnd(rng, 0.5, 300);
        m.speed = Fx(V);
        const int kind = n % 3;
        double w[3];
        if (kind == 0) {   // sliding with arbitrary spin
            w[0] = Rnd(rng, -200, 200);
            w[1] = Rnd(rng, -50, 50);
            w[2] = Rnd(rng, -200, 200);
            m.state = cqStateSliding;
        } else if (kind == 1) {  // rolling: natural roll plus some side spin
            w[0] = -V * dz;
            w[1] = Rnd(rng, -V / 2, V / 2);
            w[2] = V * dx;
            m.state = cqStateRolling;
        } else {   // spinning on the spot
            w[0] = w[2] = 0;
            w[1] = Rnd(rng, -60, 60);
            m.state = cqStateSpinning;
            m.speed = 0;
            m.dir[0] = m.dir[2] = 0;
        }
        const double wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        m.spin = Fx(wl);
        for (int i = 0; i < 3; ++i) m.axis[i] = Q30(w[i] / wl);
        if (m.state == cqStateSliding) p.ComputeSkid(m);
        const uint32_t end = p.OwnEventTime(m);
        ASSERT_NE(end, cqTimeNone);
        const uint32_t t = uint32_t((uint64_t(end) * uint32_t(rng.Next())) / 32767u);
        const double ts = Sec(t);
        cqBallState out;
        p.EvaluateMotion(m, t, out);
        SCOPED_TRACE(testing::Message() << "case " << n << " kind " << kind << " t " << ts);
        if (kind == 0) {
            RefBall b0 = {{Dbl(m.pos[0]), Dbl(m.pos[2])}, {V * dx, V * dz}, {w[0], w[1], w[2]}};
            const RefBall b = Slide(b0, ts);
            EXPECT_NEAR(Dbl(out.pos[0]), b.p[0], 2e-3);
            EXPECT_NEAR(Dbl(out.pos[2]), b.p[1], 2e-3);
            EXPECT_NEAR(Dbl(out.speed), std::hypot(b.v[0], b.v[1]), 2e-3);
            EXPECT_NEAR(Dbl(out.spin), std::sqrt(b.w[0] * b.w[0] + b.w[1] * b.w[1] + b.w[2] * b.w[2]), 3e-3);
            // The slide ends when the contact point stops skidding.
            const RefBall e = Slide(b0, Sec(end));
            EXPECT_NEAR(e.v[0] - e.w[2], 0, 0.02);
            EXPECT_NEAR(e.v[1] + e.w[0], 0, 0.02);
        } else if (kind == 1) {
            const double p0[2] = {Dbl(m.pos[0]), Dbl(m.pos[2])}, d[2] = {dx, dz};
            double q[2];
            Roll(p0, d, V, ts, q);
            EXPECT_NEAR(Dbl(out.pos[0]), q[0], 2e-3);
            EXPECT_NEAR(Dbl(out.pos[2]), q[1], 2e-3);
            EXPECT_NEAR(Dbl(out.speed), std::max(0.0, V - kRoll * ts), 1e-3);
            EXPECT_NEAR(Sec(end), Dbl(m.speed) / kRoll, 1e-6);
            // Natural roll scales with the speed.
            EXPECT_NEAR(Dbl(out.spin), wl * std::max(0.0, V - kRoll * ts) / V, 2e-3);
        } else {
            EXPECT_EQ(out.pos[0], m.pos[0]);
            EXPECT_NEAR(Dbl(out.spin), std::max(0.0, std::fabs(w[1]) - kSpin * ts), 1e-3);
            EXPECT_NEAR(Sec(end), Dbl(m.spin) / kSpin, 1e-6);
        }
        // The orientation stays a unit quaternion.
        double qn = 0;
        for (int i = 0; i < 4; ++i) qn += DQ(out.quat[i]) * DQ(out.quat[i]);
        EXPECT_NEAR(qn, 1.0, 2e-3);  // the sine table is not interpolated
    }
}

// A stun shot slides for P/256 s, then rolls at 5/7 P; the stop distance is
// P^2/256 - 36.57 (P/256)^2 + (5P/7)^2 / 7.5.
TEST(PhysicsOracle, StunShotDistanceAndTimes) {
    for (double P : {10.0, 20.0, 30.0}) {
        PoolRig r(Table::Large);
        r.Place(0, 0, -40);
        r.Aim(0, 1, P);
        r.pool->StartShotWithPower(Fx(P));
        r.pool->RunShot(nullptr, nullptr);
        const double ts = P / 256.0;
        const double expect = P * ts - 0.5 * kSlide * ts * ts + (5 * P / 7) * (5 * P / 7) / (2 * kRoll);
        EXPECT_NEAR(Dbl(r.pool->CurFrame()[0].pos[2]) + 40, expect, 2e-3 * P) << P;
        EXPECT_NEAR(Sec(r.pool->m_SimTime), ts + (5 * P / 7) / kRoll, 1e-3) << P;
    }
}

// ---- contact times ---------------------------------------------------------

// Contact times of a sliding or rolling ball against a ball at rest, and of
// two moving balls, against the reference root.
TEST(PhysicsOracle, ContactTimesMatchReference) {
    ssRand rng(4242);
    int found = 0, none = 0;
    for (int n = 0; n < 600; ++n) {
        // Relative motion of A against B: position, velocity, acceleration.
        const double px = Rnd(rng, -20, 20), pz = Rnd(rng, -20, 20);
        if (px * px + pz * pz < 4.5) continue;
        const double toB = std::atan2(-pz, -px) + Rnd(rng, -0.4, 0.4);
        const double V = Rnd(rng, 1, 150);
        const double vx = V * std::cos(toB), vz = V * std::sin(toB);
        const double aang = Rnd(rng, 0, 6.283185307179586), A = n % 2 ? kSlide : Rnd(rng, 0, 2 * kSlide);
        const double ax = A * std::cos(aang), az = A * std::sin(aang);
        const double horizon = Rnd(rng, 0.05, 1.5);
        const int32_t P[3] = {Fx(px), 0, Fx(pz)}, Vv[3] = {Fx(vx), 0, Fx(vz)}, Aa[3] = {Fx(ax), 0, Fx(az)};
        cqQuartic q;
        cqBuildQuartic(q, P, Vv, Aa, 0x20000);
        const uint32_t t = cqSolveContactTime(q, uint32_t(horizon * 16777216.0), true);
        auto path = [&](double tt, double out[2]) {
            out[0] = Dbl(P[0]) + Dbl(Vv[0]) * tt + 0.5 * Dbl(Aa[0]) * tt * tt;
            out[1] = Dbl(P[2]) + Dbl(Vv[2]) * tt + 0.5 * Dbl(Aa[2]) * tt * tt;
        };
        const double ref = FirstContact(path, 2.0, horizon);
        SCOPED_TRACE(testing::Message() << "case " << n << " ref " << ref << " got " << Sec(t));
        if (ref < 0) {
            // Near-misses within the solver's tolerance may count as contact.
            if (t != cqTimeNone) {
                double qq[2];
                path(Sec(t), qq);
                EXPECT_LT(std::fabs(qq[0] * qq[0] + qq[1] * qq[1] - 4.0), 0.3);
            }
            ++none;
        } else {
            ASSERT_NE(t, cqTimeNone);
            double qq[2];
            path(Sec(t), qq);
            // Within the acceptance band of f: -0.25 < |q|^2 - 4 < 0.03.
            EXPECT_GT(qq[0] * qq[0] + qq[1] * qq[1] - 4.0, -0.26);
            EXPECT_LT(qq[0] * qq[0] + qq[1] * qq[1] - 4.0, 0.04);
            EXPECT_LE(Sec(t), ref + 2e-3);
            ++found;
        }
    }
    EXPECT_GT(found, 100);
    EXPECT_GT(none, 20);
}

// Edge cases of the solver, each a relative motion of A against B.
TEST(PhysicsOracle, SolverEdgeCases) {
    struct Case {
        const char* name;
        double px, pz, vx, vz, ax, az;
        double horizon;
        bool contact;
        double at;   // expected time (s), or -1 for "any"
    } cases[] = {
        {"touching and approaching", 2.0, 0, -10, 0, 0, 0, 1.0, true, 0.0},
        {"overlapping a little and approaching", 1.99, 0, -10, 0, 0, 0, 1.0, true, 0.0},
        {"separating", 2.5, 0, 10, 0, 0, 0, 1.0, false, -1},
        {"head on at constant speed", 12.0, 0, -10, 0, 0, 0, 5.0, true, 1.0},
        {"beyond the horizon", 12.0, 0, -10, 0, 0, 0, 0.9, false, -1},
        {"passes wide", 10.0, 3.0, -10, 0, 0, 0, 5.0, false, -1},
        {"stops short (decelerating)", 12.0, 0, -10, 0, 10, 0, 5.0, false, -1},
        {"curves in from a miss", 10.0, 2.5, -10, 0, 0, -8, 5.0, true, -1},
        {"separates, then comes back", 3.0, 0, 4, 0, -20, 0, 5.0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t P[3] = {Fx(c.px), 0, Fx(c.pz)}, V[3] = {Fx(c.vx), 0, Fx(c.vz)},
                      A[3] = {Fx(c.ax), 0, Fx(c.az)};
        cqQuartic q;
        cqBuildQuartic(q, P, V, A, 0x20000);
        const uint32_t t = cqSolveContactTime(q, uint32_t(c.horizon * 16777216.0), true);
        EXPECT_EQ(t != cqTimeNone, c.contact) << Sec(t);
        if (c.contact && c.at >= 0) {
            EXPECT_NEAR(Sec(t), c.at, 2e-3);
        }
    }
}

// The rolling-distance time: exact known values, zero distance and
// distances the ball never reaches.
TEST(PhysicsOracle, RollTime) {
    PoolRig r;
    const cqPool& p = *r.pool;
    EXPECT_EQ(p.RollTime(0, Fx(10)), 0u);
    EXPECT_EQ(p.RollTime(-1, Fx(10)), cqTimeNone);
    EXPECT_EQ(p.RollTime(Fx(5), 0), cqTimeNone);
    // 10 R/s rolls 13.33 radii in all: 14 is never reached.
    EXPECT_EQ(p.RollTime(Fx(14), Fx(10)), cqTimeNone);
    // s = V t - 1.875 t^2: 10 R/s covers 8.125 radii in 1 s.
    EXPECT_NEAR(Sec(p.RollTime(Fx(8.125), Fx(10))), 1.0, 1e-5);
    EXPECT_NEAR(Sec(p.RollTime(Fx(1.0), Fx(100))), (100 - std::sqrt(100.0 * 100 - 7.5)) / 3.75, 1e-5);
}

// Two rolling balls that first separate and then converge: Newton from 0
// alone misses them. Measured here against the reference; the game uses
// the full solver for such pairs (m_FullSolverRolling).
TEST(PhysicsOracle, RollingPairsBruteForce) {
    ssRand rng(31337);
    int contacts = 0, missedNewton = 0, missedFull = 0;
    for (int n = 0; n < 20000; ++n) {
        double pa[2] = {Rnd(rng, -15, 15), Rnd(rng, -30, 30)};
        double pb[2] = {pa[0] + Rnd(rng, -8, 8), pa[1] + Rnd(rng, -8, 8)};
        if (std::hypot(pa[0] - pb[0], pa[1] - pb[1]) < 2.2) continue;
        const double aa = Rnd(rng, 0, 6.283185307179586), ab = Rnd(rng, 0, 6.283185307179586);
        const double da[2] = {std::cos(aa), std::sin(aa)}, db[2] = {std::cos(ab), std::sin(ab)};
        const double Va = Rnd(rng, 1, 60), Vb = Rnd(rng, 1, 60);
        const double horizon = std::min(Va, Vb) / kRoll;
        const int32_t rel[3] = {Fx(pa[0] - pb[0]), 0, Fx(pa[1] - pb[1])};
        const int32_t rv[3] = {Fx(Va * da[0] - Vb * db[0]), 0, Fx(Va * da[1] - Vb * db[1])};
        const int32_t ra[3] = {Fx(-kRoll * da[0] + kRoll * db[0]), 0, Fx(-kRoll * da[1] + kRoll * db[1])};
        auto path = [&](double t, double out[2]) {
            double qa[2], qb[2];
            Roll(pa, da, Va, t, qa);
            Roll(pb, db, Vb, t, qb);
            out[0] = qa[0] - qb[0];
            out[1] = qa[1] - qb[1];
        };
        const double ref = FirstContact(path, 2.0, horizon * 0.999, 2000);
        if (ref < 0) continue;
        ++contacts;
        cqQuartic q;
        cqBuildQuartic(q, rel, rv, ra, 0x20000);
        const uint32_t hz = uint32_t(horizon * 16777216.0);
        const uint32_t tn = cqSolveContactTime(q, hz, false);
        const uint32_t tf = cqSolveContactTime(q, hz, true);
        // The 24.8 coefficients limit the precision of far contacts: a time
        // off by more than 2% + 5 ms counts as missed, as does none.
        const double tol = 5e-3 + 0.02 * ref;
        if (tn == cqTimeNone || Sec(tn) > ref + tol) ++missedNewton;
        if (tf == cqTimeNone || Sec(tf) > ref + tol) {
            ++missedFull;
            double closest = 1e9;
            for (int k = 0; k <= 4000; ++k) {
                double qq[2];
                path(horizon * k / 4000, qq);
                closest = std::min(closest, std::hypot(qq[0], qq[1]));
            }
            std::printf("missed: ref %.5f full %.5f newton %.5f horizon %.4f closest %.6f\n", ref,
                        tf == cqTimeNone ? -1.0 : Sec(tf), tn == cqTimeNone ? -1.0 : Sec(tn), horizon, closest);
        }
    }
    std::printf("rolling pairs in contact: %d, missed by Newton from 0: %d, by the full solver: %d\n",
                contacts, missedNewton, missedFull);
    EXPECT_GT(contacts, 100);
    EXPECT_EQ(missedFull, 0);
    EXPECT_LE(missedNewton * 100, contacts);   // rare enough to keep Newton from 0

    // The kind of contact Newton from 0 cannot see: moving apart first.
    const int32_t P[3] = {Fx(3.0), 0, 0}, V[3] = {Fx(4.0), 0, 0}, A[3] = {Fx(-20.0), 0, 0};
    cqQuartic q;
    cqBuildQuartic(q, P, V, A, 0x20000);
    EXPECT_EQ(cqSolveContactTime(q, 0x7FFFFFFF, false), cqTimeNone);
    EXPECT_NE(cqSolveContactTime(q, 0x7FFFFFFF, true), cqTimeNone);
}
