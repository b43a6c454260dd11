// The cost of one frame tick of a match while the computer thinks: the
// root control's event handling (the think step, the view, the frame) on
// the generated room, 240x320 held sideways, a tick being 32 ms of game
// time. The computer searches real mid-rack 9-Ball positions (each left by
// a computer break), at skills 1, 6 and 12.
//
// Reported: ticks and simulated shots per think, the median and 99th
// percentile of a tick's thread CPU time, and each over the 32 ms a tick
// stands for (tick_median_x_32ms, tick_p99_x_32ms), plus the median think
// step alone (step_median_us, ContinueThinking without the frame) and the
// tick's median over it (tick_x_step). The second argument switches the
// HUD-only frames off (0) or on (1), so the two are compared in one run.
//
// BM_BreakThinkTicks: the computer's break, a think of its own (the break
// strokes simulated under the arm's error draws), in all six games at
// skills 1, 6 and 12 on either table (room 0, the small table; room 3, the
// large one), each rack dealt from its own seed. Reported: the ticks of a
// break think from the tick that starts it to the one that chooses, on
// average and the most any break took (break_ticks, break_ticks_most, with
// the rack that took them, break_ticks_most_rack; the goal is 47, a second
// and a half), and in thread CPU time the ticks' median, 99th percentile and
// longest (break_tick_median_us, break_tick_p99_us, break_tick_longest_us;
// the goal is a p99 within 16 ms), the longest think step alone
// (break_step_longest_us, StartThinking or ContinueThinking without the
// frame, timed on the first four racks of a cell) and the simulated shots per break
// (break_sims). The racks a cell are 12 unless the command line says
// otherwise: --break_racks=N (the worst case of the ticks wants a couple of
// hundred racks; see --benchmark_filter to run some cells only).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ThreadTime.h"
#include "app/cqSave.h"
#include "base/ssRand.h"
#include "pool/AiSelfPlay.h"
#include "pool/cqReferee.h"
#include "app/cqGameControl.h"
#include "view/cqTableScene.h"
#include "app/cqTurnControls.h"
#include "view/HudFrame.h"
#include "view/cqView.h"

namespace {

constexpr int kPositions = 6;

// The generated room `room` with a match of `game` against the computer on
// it; false (the benchmark skipped) when the data is missing.
bool OpenComputerMatch(cqTableScene& s, benchmark::State& state, int game, int room = 0)
{
    cqTableScene::Options o;
    o.data = BenchDataFolder();
    o.room = room;
    std::string err;
    if (!s.Open(o, err)) {
        state.SkipWithError(err.c_str());
        return false;
    }
    cqPool& p = *s.pool;
    p.SetClock(&s.clock);
    p.m_Mute = 1;
    p.InitRacks();
    p.m_GameType = static_cast<uint16_t>(game);
    p.m_PlayMode = cqPlayComputer;
    p.SetMoneyBall(game);
    return true;
}

// Ticks the match, 32 ms at a time, until the computer has chosen its
// shot, keeping the thread time of every tick it thought in; false when it
// never chose.
bool TickUntilChosen(cqGameControl& root, cqTableScene& s, std::vector<double>& ticks)
{
    for (int i = 0; i < 20000; ++i) {
        s.clock.now += 32;
        const ssEvent ev{ssMsgTick, 0, 0, s.clock.now};
        const int before = root.m_Computer->m_State;
        const double t0 = ThreadSeconds();
        root.HandleEvent(ev);
        const double t1 = ThreadSeconds();
        if (before == 1 || root.m_Computer->m_State == 1)
            ticks.push_back(t1 - t0);
        if (before >= 1 && root.m_Computer->m_State >= 2)
            return true;
    }
    return false;
}

// Mid-rack positions: the rack broken by the computer, once per position.
std::vector<cqBallLayout> MidRackLayouts(cqPool& p)
{
    std::vector<cqBallLayout> layouts;
    SeedRand(42);
    const uint16_t skill = p.m_Skill;
    p.m_Skill = 12;
    for (int i = 0; i < kPositions; ++i) {
        p.m_Match.m_Player = 1;
        p.m_Match.m_Flags = 0;
        p.NewRack(cqGameNineBall);
        p.StartThinking();
        while (!p.ContinueThinking()) {
        }
        cqPlayChosenShot(p);
        layouts.insert(layouts.end(), p.m_Layout, p.m_Layout + 16);
    }
    p.m_Skill = skill;
    return layouts;
}

void BM_MatchTickWhileThinking(benchmark::State& state)
{
    cqTableScene s;
    if (!OpenComputerMatch(s, state, cqGameNineBall))
        return;
    cqPool& p = *s.pool;
    const std::vector<cqBallLayout> layouts = MidRackLayouts(p);
    p.m_Skill = static_cast<uint16_t>(state.range(0));
    g_cqHudOnlyFrames = state.range(1) != 0;
    cqKeyTable keys;
    std::vector<double> ticks;
    int64_t thinks = 0, sims = 0;
    size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.NewRack(cqGameNineBall);
        std::memcpy(p.m_Layout, &layouts[(k++ % kPositions) * 16], sizeof p.m_Layout);
        p.m_Match.m_Flags = 0;
        p.m_Match.m_Player = 1;
        p.SaveUndo();
        auto* root = new cqGameControl;
        root->Attach(&p, &s.display, &keys, nullptr, nullptr);
        // A game resumed as it stands: no new rack.
        root->Start(1);
        state.ResumeTiming();
        const bool thought = TickUntilChosen(*root, s, ticks);
        state.PauseTiming();
        if (thought) {
            ++thinks;
            sims += p.m_Ai.thinkSimulations;
        }
        delete root;
        p.m_View = &s.view;
        state.ResumeTiming();
    }
    if (thinks == 0) {
        state.SkipWithError("the computer never finished a think");
        return;
    }
    // The think steps alone on the same positions, without the frame.
    std::vector<double> steps;
    for (int i = 0; i < kPositions; ++i) {
        std::memcpy(p.m_Layout, &layouts[static_cast<size_t>(i) * 16], sizeof p.m_Layout);
        p.m_Match.m_Flags = 0;
        p.m_Match.m_Player = 1;
        p.StartThinking();
        for (;;) {
            const double t0 = ThreadSeconds();
            const int done = p.ContinueThinking();
            steps.push_back(ThreadSeconds() - t0);
            if (done)
                break;
        }
    }
    g_cqHudOnlyFrames = true;
    const double median = Median(ticks), p99 = Quantile(ticks, 0.99), step = Median(steps);
    state.counters["thinks"] = static_cast<double>(thinks);
    state.counters["ticks_per_think"] = static_cast<double>(ticks.size()) / static_cast<double>(thinks);
    state.counters["sims_per_think"] = static_cast<double>(sims) / static_cast<double>(thinks);
    state.counters["tick_median_us"] = median * 1e6;
    state.counters["tick_p99_us"] = p99 * 1e6;
    state.counters["tick_median_x_32ms"] = median / 0.032;
    state.counters["tick_p99_x_32ms"] = p99 / 0.032;
    state.counters["step_median_us"] = step * 1e6;
    state.counters["tick_x_step"] = step > 0 ? median / step : 0;
}
BENCHMARK(BM_MatchTickWhileThinking)
    ->ArgsProduct({{1, 6, 12}, {0, 1}})
    ->ArgNames({"skill", "hud_only"})
    ->Iterations(6)->Unit(benchmark::kMillisecond);

// The ticks of one break think per iteration, through the root control as
// a match plays it: a new rack, the computer to break.
constexpr int kStepTimedRacks = 4;

void BM_BreakThinkTicks(benchmark::State& state)
{
    cqTableScene s;
    const int game = static_cast<int>(state.range(1));
    const int room = state.range(2) != 0 ? 3 : 0;
    if (!OpenComputerMatch(s, state, game, room))
        return;
    cqPool& p = *s.pool;
    p.m_Skill = static_cast<uint16_t>(state.range(0));
    p.m_Match.m_PointGoal = 150;
    cqKeyTable keys;
    std::vector<double> ticks, steps;
    int64_t thinks = 0, sims = 0;
    size_t most = 0;
    uint32_t rack = 0, mostRack = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++rack;
        SeedRand(rack);
        p.m_Match.m_Player = 1;
        p.NewRack(game);
        p.SaveUndo();
        auto* root = new cqGameControl;
        root->Attach(&p, &s.display, &keys, nullptr, nullptr);
        root->Start(1);
        const size_t before = ticks.size();
        state.ResumeTiming();
        const bool thought = TickUntilChosen(*root, s, ticks) && p.m_Ai.breakThink != 0;
        state.PauseTiming();
        if (thought) {
            ++thinks;
            sims += p.m_Ai.thinkSimulations;
            if (ticks.size() - before > most) {
                most = ticks.size() - before;
                mostRack = rack;
            }
        }
        delete root;
        p.m_View = &s.view;
        if (rack <= kStepTimedRacks) {
            // The same rack's steps alone, without the frame.
            SeedRand(rack);
            p.m_Match.m_Player = 1;
            p.NewRack(game);
            double t0 = ThreadSeconds();
            p.StartThinking();   // which does the first step's share
            steps.push_back(ThreadSeconds() - t0);
            for (;;) {
                t0 = ThreadSeconds();
                const int done = p.ContinueThinking();
                steps.push_back(ThreadSeconds() - t0);
                if (done)
                    break;
            }
        }
        state.ResumeTiming();
    }
    if (thinks == 0) {
        state.SkipWithError("the computer never finished a break think");
        return;
    }
    state.counters["break_racks"] = static_cast<double>(thinks);
    state.counters["break_ticks"] = static_cast<double>(ticks.size()) / static_cast<double>(thinks);
    state.counters["break_ticks_most"] = static_cast<double>(most);
    state.counters["break_ticks_most_rack"] = static_cast<double>(mostRack);
    state.counters["break_sims"] = static_cast<double>(sims) / static_cast<double>(thinks);
    state.counters["break_tick_median_us"] = Median(ticks) * 1e6;
    state.counters["break_tick_p99_us"] = Quantile(ticks, 0.99) * 1e6;
    state.counters["break_tick_longest_us"] = *std::max_element(ticks.begin(), ticks.end()) * 1e6;
    state.counters["break_step_longest_us"] = *std::max_element(steps.begin(), steps.end()) * 1e6;
}

// The racks a cell of BM_BreakThinkTicks: --break_racks=N, taken off the
// command line before the benchmark library reads it.
int TakeBreakRacks(int& argc, char** argv)
{
    int racks = 12;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string flag = "--break_racks=";
        if (a.compare(0, flag.size(), flag) == 0) {
            char* end = nullptr;
            const long n = std::strtol(a.c_str() + flag.size(), &end, 10);
            if (end == a.c_str() + flag.size() || *end != '\0' || n < 1 || n > 100000) {
                std::fprintf(stderr, "bench_match_tick: %s: the racks a cell must be 1 to 100000\n", a.c_str());
                return -1;
            }
            racks = static_cast<int>(n);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return racks;
}

}  // namespace

int main(int argc, char** argv)
{
    const int racks = TakeBreakRacks(argc, argv);
    if (racks < 0)
        return 2;
    benchmark::RegisterBenchmark("BM_BreakThinkTicks", BM_BreakThinkTicks)
        ->ArgsProduct({{1, 6, 12}, benchmark::CreateDenseRange(cqGameStraight, cqGameTenBall, 1), {0, 1}})
        ->ArgNames({"skill", "game", "large"})
        ->Iterations(racks)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
