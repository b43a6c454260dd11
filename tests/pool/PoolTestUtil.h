// Shared helpers of the game-model tests: a fake clock, a recording sound
// sink, a game object with its own frame ring, layouts and shots.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/ssRand.h"
#include "pool/cqPool.h"

namespace pooltest {

constexpr double kFix = 65536.0;
constexpr double kQ30 = 1073741824.0;
inline int32_t Fx(double v) { return static_cast<int32_t>(std::lround(v * kFix)); }
inline int32_t Q30(double v) { return static_cast<int32_t>(std::lround(v * kQ30)); }
inline double Dbl(int32_t v) { return v / kFix; }
inline double DQ(int32_t v) { return v / kQ30; }
inline double Sec(uint32_t t) { return t / 16777216.0; }

// A clock that moves only when told to, or by `step` ms on every read.
class FakeClock : public cqClockSource {
public:
    uint32_t now = 1000;
    uint32_t step = 0;
    uint32_t GetTime() override {
        const uint32_t t = now;
        now += step;
        return t;
    }
};

class RecordingSink : public cqSoundSink {
public:
    std::vector<std::pair<int, int>> calls;
    int PlaySound(int id, int delay) override {
        calls.emplace_back(id, delay);
        return 0;
    }
};

enum class Table { Small, Large };

inline void SetTable(cqPool& p, Table t) {
    if (t == Table::Small) p.SetTableSize(0x130000, 0x260000);
    else p.SetTableSize(1456128, 0x2C7000);
}

// A game object with its own ring, clock and sink; every ball off the table.
struct PoolRig {
    std::unique_ptr<cqPool> pool = std::make_unique<cqPool>();
    std::vector<cqBallState> ring = std::vector<cqBallState>(cqRingRecords);
    FakeClock clock;
    RecordingSink sink;
    explicit PoolRig(Table t = Table::Small) {
        std::memset(ring.data(), 0, ring.size() * sizeof(cqBallState));
        pool->SetFrameRing(ring.data());
        pool->SetClock(&clock);
        pool->SetSoundSink(&sink);
        pool->InitClock();
        pool->InitPhysics();
        SetTable(*pool, t);
        ClearBalls();
    }
    void ClearBalls() { pool->ClearTable(); }
    void Place(int n, double x, double z) {
        cqBallLayout& b = pool->m_Layout[n];
        b.pos[0] = Fx(x);
        b.pos[1] = 0;
        b.pos[2] = Fx(z);
        b.state = cqStateRest;
    }
    // The cue controls of a shot: the cue ball travels along (dx, dz).
    void Aim(double dx, double dz, double power, double tipX = 0, double tipY = 0,
             uint32_t elevation = 0) {
        const double len = std::sqrt(dx * dx + dz * dz);
        cqMatchState& m = pool->m_Match;
        m.aimDir[0] = -Q30(dx / len);
        m.aimDir[1] = 0;
        m.aimDir[2] = -Q30(dz / len);
        m.tip[0] = Fx(tipX);
        m.tip[1] = Fx(tipY);
        m.power = Fx(power);
        m.elevation = elevation;
    }
};

// A ball state by hand: at (x, z), sliding along (dx, dz) at `speed`,
// without spin.
inline cqBallState MovingBall(double x, double z, double dx, double dz, double speed) {
    cqBallState s;
    std::memset(&s, 0, sizeof s);
    s.state = cqStateSliding;
    s.pos[0] = Fx(x);
    s.pos[2] = Fx(z);
    const double len = std::hypot(dx, dz);
    s.dir[0] = len ? Q30(dx / len) : 0;
    s.dir[2] = len ? Q30(dz / len) : 0;
    s.speed = Fx(speed);
    s.quat[0] = 0x40000000;
    return s;
}

// The nine-ball diamond with its apex on the foot spot (0, L/2), balls
// touching with a small gap, cue ball on the head string.
inline void RackNine(PoolRig& r, double L, double gap = 0.0005) {
    const double d = 2.0 + gap;
    const double row = d * std::sqrt(3.0) / 2.0;
    const double z0 = L / 2.0;
    const int rows[5] = {1, 2, 3, 2, 1};
    const int order[9] = {1, 2, 3, 4, 9, 5, 6, 7, 8};
    int k = 0;
    for (int rI = 0; rI < 5; ++rI) {
        const double z = z0 + rI * row;
        const int n = rows[rI];
        for (int j = 0; j < n; ++j) {
            const double x = (j - (n - 1) / 2.0) * d;
            r.Place(order[k++], x, z);
        }
    }
    r.Place(0, 0.0, -L / 2.0);
}

// The cue's part of a random stroke: power from `minPower` up to the
// game's 640 (weighted to the soft end), a tip offset within 0.7 of the
// centre, and one stroke in four elevated.
struct CueDraw {
    double power, tipX, tipY;
    uint32_t elevation;
};
inline CueDraw DrawCue(ssRand& rng, double minPower) {
    CueDraw c;
    const double u = rng.Next() / 32767.0;
    c.power = minPower + u * u * (640.0 - minPower);
    const double tr = rng.Next() / 32767.0 * 0.7, ta = rng.Next() / 32768.0 * 6.283185307179586;
    c.tipX = tr * std::cos(ta);
    c.tipY = tr * std::sin(ta);
    c.elevation = (rng.Next() % 4 == 0) ? uint32_t(rng.Next() % 0x3000) : 0;
    return c;
}

// Random layout of `count` object balls plus the cue ball, none touching.
inline void RandomLayout(PoolRig& r, ssRand& rng, int count, double W, double L) {
    std::vector<std::pair<double, double>> placed;
    for (int n = 0; n <= count; ++n) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const double x = (rng.Next() / 32767.0 * 2 - 1) * (W - 1.2);
            const double z = (rng.Next() / 32767.0 * 2 - 1) * (L - 1.2);
            bool ok = true;
            for (auto& p : placed)
                if ((p.first - x) * (p.first - x) + (p.second - z) * (p.second - z) < 2.05 * 2.05) ok = false;
            if (!ok) continue;
            placed.emplace_back(x, z);
            r.Place(n, x, z);
            break;
        }
    }
}

}  // namespace pooltest
