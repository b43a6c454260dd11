// A seeded soak of whole racks: each of the six games is racked on both
// tables and played out shot after shot (a break, then shots at random
// object balls or in random directions, the cue ball put back after a
// scratch). After every shot each ball left on the table must lie where the
// table's geometry lets a ball lie, and no two balls may overlap. Shared by
// the short soak of the test suite and the long one of bench/pool_soak.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PoolTestUtil.h"
#include "pool/cqReferee.h"

namespace pooltest {

// How far the fixed-point rounding of contact times and separations may
// leave a ball into a cushion or another ball: 1/1024 radius (0.03 mm).
constexpr double kSoakRounding = 1.0 / 1024;

// Where a resting ball may lie: on the cloth inside the rail limits, or in a
// pocket mouth, clear of the cushions, the jaw faces and the jaw points, and
// near enough to its pocket. The jaws may be met a little late, by up to
// `jawTol` radii (the contact solver's tolerance); the cushions never.
// Returns an empty string for a lawful place.
inline std::string CheckBallPlace(const cqPool& p, int ball, int32_t px, int32_t pz, double jawTol) {
    constexpr double kTol = kSoakRounding;
    if (jawTol < kTol) jawTol = kTol;
    const double x = Dbl(px), z = Dbl(pz);
    const double W = Dbl(p.m_HalfWidth), L = Dbl(p.m_HalfLength);
    auto where = [&] {
        char buf[96];
        std::snprintf(buf, sizeof buf, "ball %d at (%.5f, %.5f)", ball, x, z);
        return std::string(buf);
    };
    const bool inX = std::fabs(x) <= W - 1 + kTol, inZ = std::fabs(z) <= L - 1 + kTol;
    if (inX && inZ) return "";
    // Beyond a rail limit: only where that cushion has a gap.
    if (!inX && p.InSideCushionSpan(pz)) return where() + " inside a side cushion";
    if (!inZ && p.InEndCushionSpan(px)) return where() + " inside an end cushion";
    for (int i = 0; i < 12; ++i) {
        const double jx = Dbl(p.m_JawPoint[i][0]) - x, jz = Dbl(p.m_JawPoint[i][2]) - z;
        if (std::hypot(jx, jz) < 1.0 - jawTol) return where() + " inside jaw point " + std::to_string(i);
    }
    for (int i = 0; i < 12; ++i) {
        const double h = (x - Dbl(p.m_JawLine[i][0])) * DQ(p.m_JawNormal[i][0]) +
                         (z - Dbl(p.m_JawLine[i][2])) * DQ(p.m_JawNormal[i][2]);
        if (h >= -jawTol || h < -2.0) continue;
        // The face runs from its jaw point a few radii into the pocket: the
        // point of the ball's contact line nearest to its centre must lie
        // there for the ball to sit inside the face.
        const double qx = x - h * DQ(p.m_JawNormal[i][0]), qz = z - h * DQ(p.m_JawNormal[i][2]);
        const double along = std::hypot(qx - Dbl(p.m_JawLine[i][0]), qz - Dbl(p.m_JawLine[i][2]));
        if (along < 3.0 && p.OnPocketSide(i, Fx(qx), Fx(qz)))
            return where() + " inside jaw face " + std::to_string(i);
    }
    // No farther out than the pockets' capture circles reach.
    double reachX = 0, reachZ = 0;
    for (int k = 0; k < 6; ++k) {
        reachX = std::max(reachX, std::fabs(Dbl(p.m_PocketCentre[k][0])) + 2.25);
        reachZ = std::max(reachZ, std::fabs(Dbl(p.m_PocketCentre[k][2])) + 2.25);
    }
    if (std::fabs(x) > reachX || std::fabs(z) > reachZ) return where() + " off the table";
    return "";
}

// Every ball of a frame in a lawful place, and every pair apart by at least
// 2 - `overlapTol` (jaws: `overlapTol` / 2). Returns the first fault found,
// or an empty string.
inline std::string CheckFrame(const cqPool& p, const cqBallState* f, double overlapTol) {
    for (int a = 0; a < 16; ++a) {
        if (f[a].state == cqStateOffTable) continue;
        std::string fault = CheckBallPlace(p, a, f[a].pos[0], f[a].pos[2], overlapTol / 2);
        if (!fault.empty()) return fault;
        for (int b = a + 1; b < 16; ++b) {
            if (f[b].state == cqStateOffTable) continue;
            const double d = std::hypot(Dbl(f[b].pos[0]) - Dbl(f[a].pos[0]), Dbl(f[b].pos[2]) - Dbl(f[a].pos[2]));
            if (d < 2.0 - overlapTol) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "balls %d and %d overlap (centres %.5f apart)", a, b, d);
                return buf;
            }
        }
    }
    return "";
}

// Watches a shot through cqPool::RunShot, with the solver's tolerance for a
// contact found a little late: the balls as they arrive at each new instant
// (where playback's motion between frames ends) and the frame the instant
// leaves once all its contacts are resolved. Contacts resolved one after
// another at one instant pass through states no frame holds; those are not
// checked. Keeps the closest approach of one pair (a, b) if given.
struct ShotWatch {
    int a = -1, b = -1;
    double closest = 1e9;
    std::string fault;
    cqBallState last[16];
    bool pending = false;

    void Check(const cqPool& p, const cqBallState* f) {
        if (fault.empty()) fault = CheckFrame(p, f, 0.07);
        if (a >= 0 && f[a].state != cqStateOffTable && f[b].state != cqStateOffTable)
            closest = std::min(closest, std::hypot(Dbl(f[a].pos[0]) - Dbl(f[b].pos[0]),
                                                   Dbl(f[a].pos[2]) - Dbl(f[b].pos[2])));
    }
    static void Hook(void* ctx, const cqPool& p, bool final) {
        ShotWatch& w = *static_cast<ShotWatch*>(ctx);
        // An event at a later instant: the previous instant's frame is done.
        const bool later = final || p.m_NextDelta != 0;
        if (w.pending && later) w.Check(p, w.last);
        if (later) w.Check(p, p.CurFrame());
        std::memcpy(w.last, p.CurFrame(), sizeof w.last);
        w.pending = !final;
    }
};

// The layout of the final frame of the shot just run becomes the layout of
// the next: balls at rest where they stopped, pocketed balls off the table,
// a pocketed cue ball put back as the game does it.
inline void TakeFinalLayout(cqPool& p) {
    const cqBallState* f = p.CurFrame();
    for (int i = 0; i < 16; ++i) {
        cqBallLayout& b = p.m_Layout[i];
        if (f[i].state == cqStateOffTable) {
            b.state = cqStateOffTable;
            continue;
        }
        for (int k = 0; k < 3; ++k) b.pos[k] = f[i].pos[k];
        for (int k = 0; k < 4; ++k) b.quat[k] = f[i].quat[k];
        b.state = cqStateRest;
    }
    if (p.m_Layout[0].state == cqStateOffTable) p.PlaceCueBall();
}

struct SoakStats {
    int shots = 0;
    int events = 0;
    int forced = 0;              // shots stopped by a safety limit
    int maxEvents = 0;
    std::vector<std::string> faults;
};

struct SoakStroke : CueDraw {
    double dx, dz;
};

// A stroke: three times in four at an object ball still on the table, else
// in a random direction; power, tip and elevation drawn from their ranges.
inline SoakStroke DrawStroke(const cqPool& p, ssRand& rng) {
    SoakStroke s;
    const cqBallLayout& cue = p.m_Layout[0];
    int target = -1;
    if (rng.Next() % 4 != 0) {
        int on[16], n = 0;
        for (int i = 1; i < 16; ++i)
            if (p.m_Layout[i].state != cqStateOffTable) on[n++] = i;
        if (n > 0) target = on[rng.Next() % n];
    }
    if (target >= 0) {
        s.dx = Dbl(p.m_Layout[target].pos[0]) - Dbl(cue.pos[0]);
        s.dz = Dbl(p.m_Layout[target].pos[2]) - Dbl(cue.pos[2]);
        // Cut a little either way, up to about a ball's width at the target.
        const double len = std::hypot(s.dx, s.dz);
        const double off = (rng.Next() / 32767.0 * 2 - 1) * 1.9;
        if (len > 0) {
            const double px = -s.dz / len, pz = s.dx / len;
            s.dx += px * off;
            s.dz += pz * off;
        }
    } else {
        const double ang = rng.Next() / 32768.0 * 6.283185307179586;
        s.dx = std::cos(ang);
        s.dz = std::sin(ang);
    }
    if (s.dx == 0 && s.dz == 0) s.dz = 1;
    static_cast<CueDraw&>(s) = DrawCue(rng, 2.0);
    return s;
}

// Plays `racks` racks of each game on each table, at most `shotsPerRack`
// shots each, from `seed`. Faults are collected with the seed, table, game
// and shot that show them; the frames of every shot are checked too, with
// the solver's tolerance for the overlap of a contact found slightly late.
inline SoakStats RunSoak(uint32_t seed, int racks, int shotsPerRack) {
    SoakStats st;
    static const int kGames[6] = {cqGameStraight, cqGameEightBall, cqGameNineBall,
                                  cqGameRotation, cqGameSixBall, cqGameTenBall};
    ssRand rng(seed);
    for (Table table : {Table::Small, Table::Large}) {
        for (int game : kGames) {
            for (int rack = 0; rack < racks; ++rack) {
                PoolRig r(table);
                cqPool& p = *r.pool;
                p.m_Mute = 1;
                p.InitRacks();
                p.m_PlayMode = cqPlayTwoPlayers;
                const uint32_t rackSeed = rng.Next() | (uint32_t(rng.Next()) << 15);
                SeedRand(rackSeed);
                p.NewRack(game);
                for (int shot = 0; shot < shotsPerRack; ++shot) {
                    int left = 0;
                    for (int i = 1; i < 16; ++i) left += p.m_Layout[i].state != cqStateOffTable;
                    if (left == 0) break;
                    const SoakStroke s = DrawStroke(p, rng);
                    r.Aim(s.dx, s.dz, s.power, s.tipX, s.tipY, s.elevation);
                    p.StartShotWithPower(p.m_Match.power);
                    ShotWatch watch;
                    const int events = p.RunShot(ShotWatch::Hook, &watch);
                    ++st.shots;
                    st.events += events;
                    if (events > st.maxEvents) st.maxEvents = events;
                    if (p.m_ForcedStop) ++st.forced;
                    std::string fault = CheckFrame(p, p.CurFrame(), kSoakRounding);
                    if (fault.empty() && !watch.fault.empty()) fault = "during the shot: " + watch.fault;
                    if (fault.empty() && p.m_ForcedStop) fault = "stopped by a safety limit";
                    if (!fault.empty()) {
                        char buf[160];
                        std::snprintf(buf, sizeof buf, "%s table, game %d, rack seed %u, shot %d: ",
                                      table == Table::Small ? "small" : "large", game, rackSeed, shot);
                        st.faults.push_back(buf + fault);
                        break;   // the rest of this rack would build on the fault
                    }
                    TakeFinalLayout(p);
                }
            }
        }
    }
    return st;
}

}  // namespace pooltest
