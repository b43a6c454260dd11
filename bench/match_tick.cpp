// The cost of one frame tick of a match while the computer thinks: the
// root control's event handling (the think step, the view, the frame) on
// the generated room, 240x320 held sideways. Reported per tick, mean and
// worst, with the think's share of the ticks; a tick is 32 ms of game time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "BenchData.h"
#include "app/cqSave.h"
#include "pool/cqReferee.h"
#include "app/cqGameControl.h"
#include "view/cqTableScene.h"
#include "app/cqTurnControls.h"
#include "view/cqView.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_MatchTickWhileThinking(benchmark::State& state)
{
    cqTableScene s;
    cqTableScene::Options o;
    o.data = BenchDataFolder();
    std::string err;
    if (!s.Open(o, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    cqPool& p = *s.pool;
    p.SetClock(&s.clock);
    p.m_Mute = 1;
    p.InitRacks();
    p.m_GameType = cqGameNineBall;
    p.m_PlayMode = cqPlayComputer;
    p.m_Skill = static_cast<uint16_t>(state.range(0));
    p.SetMoneyBall(cqGameNineBall);
    cqKeyTable keys;
    double worst = 0, total = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.NewRack(cqGameNineBall);
        p.m_Match.m_Flags = 0;
        p.PutBall(0, 0x30000, -0x180000);
        p.m_Match.m_Player = 1;
        p.SaveUndo();
        auto* root = new cqGameControl;
        root->Attach(&p, &s.display, &keys, nullptr, nullptr);
        root->Start(0);
        state.ResumeTiming();
        // Tick until the computer has chosen its shot.
        for (int i = 0; i < 5000; ++i) {
            s.clock.now += 32;
            const ssEvent ev{ssMsgTick, 0, 0, s.clock.now};
            const auto t0 = Clock::now();
            root->HandleEvent(ev);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            worst = std::max(worst, us);
            total += us;
            ++ticks;
            if (root->m_Computer->m_State >= 2 && i > 0)
                break;
        }
        state.PauseTiming();
        delete root;
        p.m_View = &s.view;
        state.ResumeTiming();
    }
    state.counters["ticks_per_think"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["tick_us_mean"] = ticks ? total / static_cast<double>(ticks) : 0;
    state.counters["tick_us_worst"] = worst;
    state.counters["worst_over_32ms"] = worst / 32000.0;
}
BENCHMARK(BM_MatchTickWhileThinking)->Arg(1)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
