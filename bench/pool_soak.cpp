// The long soak of whole racks: every game racked on both tables and played
// out shot after shot, each shot checked for balls inside a cushion, a jaw
// or another ball (see tests/pool/ShotSoak.h; the test suite runs a short
// form). Reports shots and events per second; any fault fails the run with
// the seed, table, game and shot that show it.
//   bench_pool_soak                     25 racks of each game on each table
//   CQX_SOAK_RACKS=200 CQX_SOAK_SEED=7 bench_pool_soak
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "tests/pool/ShotSoak.h"

namespace {

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(1, std::atoi(v)) : fallback;
}

void BM_SoakWholeRacks(benchmark::State& state) {
    const int racks = EnvInt("CQX_SOAK_RACKS", 25);
    const uint32_t seed = static_cast<uint32_t>(EnvInt("CQX_SOAK_SEED", 20261214));
    pooltest::SoakStats total;
    for (auto _ : state) {
        const pooltest::SoakStats st = pooltest::RunSoak(seed, racks, 40);
        total.shots += st.shots;
        total.events += st.events;
        total.forced += st.forced;
        if (st.maxEvents > total.maxEvents) total.maxEvents = st.maxEvents;
        total.faults.insert(total.faults.end(), st.faults.begin(), st.faults.end());
    }
    state.counters["shots/s"] = benchmark::Counter(total.shots, benchmark::Counter::kIsRate);
    state.counters["events/s"] = benchmark::Counter(total.events, benchmark::Counter::kIsRate);
    state.counters["max_events"] = total.maxEvents;
    state.counters["faults"] = double(total.faults.size());
    for (const std::string& f : total.faults) std::fprintf(stderr, "%s\n", f.c_str());
    if (!total.faults.empty()) state.SkipWithError("balls left inside a cushion, a jaw or another ball");
    if (total.forced) std::fprintf(stderr, "%d shots stopped by a safety limit\n", total.forced);
}
BENCHMARK(BM_SoakWholeRacks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
