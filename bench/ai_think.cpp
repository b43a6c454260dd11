// Costs and strength of the computer player: simulated shots per second
// inside the search, the longest think step and a whole think at skills 1,
// 6 and 12, and the long self-play run (200 racks of each game) with its
// strength figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ssRand.h"
#include "pool/AiSelfPlay.h"
#include "pool/cqPool.h"

namespace {

// A game object with mid-rack 9-Ball positions: the rack broken once by the
// computer, so every think below searches a realistic spread of balls.
struct Rig {
    std::unique_ptr<cqPool> pool = std::make_unique<cqPool>();
    std::vector<cqBallState> ring = std::vector<cqBallState>(cqRingRecords);
    std::vector<cqBallLayout> layouts;   // 16 records per position
    Rig() {
        std::memset(ring.data(), 0, ring.size() * sizeof(cqBallState));
        cqPool& p = *pool;
        p.SetFrameRing(ring.data());
        p.InitPhysics();
        p.SetTableSize(0x130000, 0x260000);
        p.m_GameType = cqGameNineBall;
        p.SetMoneyBall(cqGameNineBall);
        p.m_PlayMode = cqPlayComputer;
        p.m_Skill = 12;
        SeedRand(42);
        // Positions after a break, 16 racks' worth.
        for (int i = 0; i < 16; ++i) {
            p.m_Match.m_Player = 1;
            p.NewRack(cqGameNineBall);
            p.StartThinking();
            while (!p.ContinueThinking()) {
            }
            cqPlayChosenShot(p);
            layouts.insert(layouts.end(), p.m_Layout, p.m_Layout + 16);
        }
    }
    void Load(size_t i) {
        std::memcpy(pool->m_Layout, &layouts[(i % 16) * 16], sizeof pool->m_Layout);
        pool->m_Match.m_Player = 1;
        pool->m_Match.m_Flags = 0;
    }
};

// Whole thinks at one skill: time per think, the longest single step, and
// simulated shots per second inside the search.
void BM_Think(benchmark::State& state) {
    Rig r;
    cqPool& p = *r.pool;
    p.m_Skill = uint16_t(state.range(0));
    size_t i = 0;
    int64_t sims = 0, thinks = 0;
    double longest = 0, simSeconds = 0;
    for (auto _ : state) {
        r.Load(i++);
        p.StartThinking();
        auto last = std::chrono::steady_clock::now();
        for (;;) {
            const int done = p.ContinueThinking();
            const auto now = std::chrono::steady_clock::now();
            const double s = std::chrono::duration<double>(now - last).count();
            longest = std::max(longest, s);
            simSeconds += s;
            last = now;
            if (done) break;
        }
        sims += p.m_Ai.thinkSimulations;
        ++thinks;
    }
    state.counters["sims_per_think"] = double(sims) / double(thinks);
    state.counters["longest_step_ms"] = longest * 1000.0;
    state.counters["search_sims_per_s"] = simSeconds > 0 ? double(sims) / simSeconds : 0.0;
}
BENCHMARK(BM_Think)->Arg(1)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

// The long self-play run: 200 racks of each of the six games at one skill.
// Strength figures as counters; layout faults and unfinished racks must be 0.
void BM_SelfPlay200(benchmark::State& state) {
    for (auto _ : state) {
        for (int g = cqGameStraight; g <= cqGameTenBall; ++g) {
            cqSelfPlayConfig c;
            c.game = g;
            c.skill = int(state.range(0));
            c.racks = 200;
            c.seed = 1;
            cqSelfPlayResult res;
            cqRunSelfPlay(c, res, nullptr);
            const cqSelfPlaySide& s = res.side[1];
            static const char* const names[7] = {"", "straight", "8ball", "9ball", "rotation", "6ball", "10ball"};
            const std::string n = names[g];
            state.counters[n + "_pot_rate"] = double(s.potsMade) / double(std::max<int64_t>(1, s.potAttempts));
            state.counters[n + "_run_out_rate"] = double(s.runOuts) / double(std::max(1, res.racks));
            state.counters[n + "_unfinished"] = res.unfinished;
            state.counters[n + "_layout_faults"] = res.layoutFaults;
        }
    }
}
BENCHMARK(BM_SelfPlay200)->Arg(1)->Arg(6)->Arg(12)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
