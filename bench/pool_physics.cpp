// Costs of the shot simulation: time and events per simulated shot for a
// 9-Ball break, a soft pot and a maximum-power shot, and contact-time solver
// calls per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "pool/cqPool.h"

namespace {

// Fx turns a value into 16.16 fixed point (1.5 gives 98304), and Q30 into 2.30 (1.0 gives 2^30,
// which still fits an int32_t, so unit vector parts are in range).
int32_t Fx(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
int32_t Q30(double v) { return static_cast<int32_t>(std::lround(v * 1073741824.0)); }

struct Rig {
    // The pool is handed ring.data() in the constructor, so the vector must not be resized while
    // the pool may still use that pointer.
    std::unique_ptr<cqPool> pool = std::make_unique<cqPool>();
    std::vector<cqBallState> ring = std::vector<cqBallState>(cqRingRecords);
    Rig() {
        pool->SetFrameRing(ring.data());
        pool->InitPhysics();
        // In 16.16 these are 19.0 by 38.0, and 38 matches the L that NineBallDiamond uses to put
        // its foot spot at z = 19.
        pool->SetTableSize(0x130000, 0x260000);
        pool->m_Mute = 1;
        pool->ClearTable();
    }
    void Place(int n, double x, double z) {
        cqBallLayout& b = pool->m_Layout[n];
        b.pos[0] = Fx(x);
        b.pos[2] = Fx(z);
        b.state = cqStateRest;
    }
    // The direction is normalised and then negated before it is stored, so Aim(0, 1, …) gives
    // aimDir {0, ?, -2^30}; power and tip are stored in 16.16.
    void Aim(double dx, double dz, double power, double tipX = 0, double tipY = 0) {
        const double len = std::sqrt(dx * dx + dz * dz);
        pool->m_Match.aimDir[0] = -Q30(dx / len);
        pool->m_Match.aimDir[2] = -Q30(dz / len);
        pool->m_Match.tip[0] = Fx(tipX);
        pool->m_Match.tip[1] = Fx(tipY);
        pool->m_Match.power = Fx(power);
    }
};

// The 9-Ball diamond: ball 1 on the foot spot, ball 9 in the middle.
void NineBallDiamond(Rig& r) {
    // Rows sit d·√3/2 ≈ 1.7325 apart, and a row of three is centred at x = -2.0005, 0, 2.0005;
    // ball 9 is order[4], the middle of that row.
    const double L = 38.0, d = 2.0005, row = d * std::sqrt(3.0) / 2.0;
    const int rows[5] = {1, 2, 3, 2, 1};
    const int order[9] = {1, 2, 3, 4, 9, 5, 6, 7, 8};
    int k = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < rows[i]; ++j) r.Place(order[k++], (j - (rows[i] - 1) / 2.0) * d, L / 2 + i * row);
    r.Place(0, 0.3, -L / 2);
}

void RunShots(benchmark::State& state, Rig& r) {
    int64_t events = 0, shots = 0;
    for (auto _ : state) {
        r.pool->StartShotWithPower(r.pool->m_Match.power);
        events += r.pool->RunShot(nullptr, nullptr);
        ++shots;
    }
    state.counters["events_per_shot"] = double(events) / double(shots);
    state.counters["events_per_s"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
    // This divides by 2^24 and reads m_SimTime once after the loop, so it reports the last shot
    // only.
    state.counters["simulated_s_per_shot"] = r.pool->m_SimTime / 16777216.0;
}

void BM_NineBallBreak(benchmark::State& state) {
    Rig r;
    NineBallDiamond(r);
    r.Aim(0, 1, 560, 0, -0.1);
    RunShots(state, r);
}
BENCHMARK(BM_NineBallBreak);

void BM_SoftPot(benchmark::State& state) {
    Rig r;
    // Ball 3 a little off the corner pocket (+x, +z); a gentle cut.
    r.Place(3, 15.0, 34.0);
    r.Place(0, 8.0, 26.0);
    r.Place(5, -10.0, 0.0);
    r.Place(7, 4.0, -20.0);
    // This is the vector from the cue ball (8, 26) to (13.5858, 32.5858), which is ball 3 moved
    // back √2 on each axis, a distance of 2 along the diagonal.
    r.Aim(5.5858, 6.5858, 25);   // through the ghost ball: ball 3 drops
    RunShots(state, r);
}
BENCHMARK(BM_SoftPot);

void BM_MaximumPower(benchmark::State& state) {
    Rig r;
    NineBallDiamond(r);
    r.Place(10, -12.0, -5.0);
    r.Place(11, 12.0, 5.0);
    r.Aim(0, 1, 640, 0.3, 0.4);
    RunShots(state, r);
}
BENCHMARK(BM_MaximumPower);

// The contact-time solver on a fixed set of approaching, missing and
// curving pairs.
void BM_ContactSolver(benchmark::State& state) {
    struct Case { int32_t p[3], v[3], a[3]; };
    std::vector<Case> cases;
    for (int i = 0; i < 64; ++i) {
        // Velocity is -3 times the start offset, pointing back toward the origin; the x offset
        // (i%7)·0.6 and accelerations from i%5 and i%3 vary the miss distance and the curve.
        const double ang = i * 0.37, off = (i % 7) * 0.6;
        Case c{{Fx(10 * std::cos(ang) + off), 0, Fx(10 * std::sin(ang))},
               {Fx(-30 * std::cos(ang)), 0, Fx(-30 * std::sin(ang))},
               {Fx((i % 5 - 2) * 20.0), 0, Fx((i % 3 - 1) * 30.0)}};
        cases.push_back(c);
    }
    // The global counter is sampled here so that only calls made during the timed loop are
    // counted.
    const uint64_t before = g_cqSolverCalls;
    size_t k = 0;
    for (auto _ : state) {
        // k & 63 cycles through the 64 cases without a modulo.
        const Case& c = cases[k++ & 63];
        cqQuartic q;
        cqBuildQuartic(q, c.p, c.v, c.a, 0x20000);
        benchmark::DoNotOptimize(cqSolveContactTime(q, 0x7FFFFFFF, true));
    }
    state.counters["solver_calls_per_s"] =
        benchmark::Counter(double(g_cqSolverCalls - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContactSolver);

}  // namespace

BENCHMARK_MAIN();
