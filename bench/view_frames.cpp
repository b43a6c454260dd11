// Costs of the table scene's frames on the generated rooms, on the 240x320
// screen held sideways, 320x240, 480x640 and 240x240: a full frame with and without
// the room box, both with the camera unchanged (the background the scene
// keeps is copied back) and with the camera moved before every frame (what
// aiming or turning the view costs a frame: the background is drawn), the
// first frame after a full frame, incremental frames over
// a break's playback, stick-only frames while the cue is pulled back; and
// heap allocations per frame after warm-up (target 0).
//
// Those frames are drawn as the scene alone draws them, not shown. The
// Presented cases (a full frame, a break's incremental frames, stick-only
// frames) also show each frame as the game does after drawing it: the
// back buffer flipped to the screen (the Game API's frame or the GDI copy)
// and the drawing ended, which presents it.
//
// Every figure is the median of the thread CPU time of single frames
// (x_memcpy: over the median thread CPU time of one memcpy of the same
// frame, measured in the same run), with the 99th percentile beside it
// (p99_x_memcpy). The benchmark's own wall time is not the figure.
//
// The program folder is found beside the build (build/data) or in CQX_DATA.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ThreadTime.h"
#include "base/ssRand.h"
#include "pool/ShotRunner.h"
#include "view/cqTableScene.h"

namespace {

std::atomic<uint64_t> g_Allocations{0};

}  // namespace

void* operator new(size_t n)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the
// matching release; the compiler cannot see that pairing across the
// replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

std::string DataFolder() { return BenchDataFolder(); }

struct Profile {
    const char* name;
    int width, height;
};
const Profile kProfiles[4] = {
    {"240x320turned", 240, 320}, {"320x240", 320, 240}, {"480x640", 480, 640}, {"240x240", 240, 240}};

// The frame drawn and, when `present`, shown as the game shows it: flipped
// to the screen before the drawing ends.
void RenderFrame(cqTableScene& s, bool present)
{
    if (!present) {
        s.Render();
        return;
    }
    s.display.BeginDraw();
    s.pool->RenderFrame(u"");
    s.display.Flip();
    s.display.EndDraw();
}

// One frame, its time appended to `t` and its allocations added up.
// Not inlined: a profiler counts the frames by it.
[[gnu::noinline]] void TimedRender(cqTableScene& s, std::vector<double>& t, uint64_t& allocs, bool present = false)
{
    const uint64_t a0 = g_Allocations.load();
    const double t0 = ThreadSeconds();
    RenderFrame(s, present);
    const double t1 = ThreadSeconds();
    allocs += g_Allocations.load() - a0;
    t.push_back(t1 - t0);
}

// Room 0 on the profile with a 9-Ball rack; skips the benchmark when the
// program folder is missing.
bool Open(benchmark::State& state, cqTableScene& s, const Profile& p)
{
    cqTableScene::Options o;
    o.data = DataFolder();
    o.width = p.width;
    o.height = p.height;
    std::string err;
    if (!s.Open(o, err)) {
        state.SkipWithError(err.c_str());
        return false;
    }
    SeedRand(3);
    s.pool->NewRack(3);
    s.AimCue(0.01, 1);
    return true;
}

// The break view with the cue shown, after three full frames.
bool OpenAtTheBreak(benchmark::State& state, cqTableScene& s, const Profile& p, bool roomOn)
{
    if (!Open(state, s, p))
        return false;
    s.SetPreset("break");
    s.pool->m_Scene.roomGraphics = roomOn;
    s.pool->m_Scene.stickVisible = 1;
    for (int i = 0; i < 3; ++i) {
        s.view.m_Changed = 1;
        s.Render();
    }
    return true;
}

void Report(benchmark::State& state, const std::vector<double>& seconds, size_t pixels, uint64_t allocs,
            size_t frames)
{
    const double copy = MemcpyMedianSeconds(pixels * 2);
    const double median = Median(seconds);
    state.counters["x_memcpy"] = median / copy;
    state.counters["p99_x_memcpy"] = Quantile(seconds, 0.99) / copy;
    state.counters["memcpy_us"] = copy * 1e6;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / frames : 0;
}

void FullFrame(benchmark::State& state, bool roomOn, bool moved, bool present = false)
{
    const Profile& p = kProfiles[state.range(0)];
    cqTableScene s;
    if (!OpenAtTheBreak(state, s, p, roomOn))
        return;
    std::vector<double> t;
    t.reserve(state.max_iterations);
    uint64_t allocs = 0;
    // Moved: the view swings by a small turn one way, then back, so no two
    // frames in a row share a camera.
    int32_t swing = 96;
    for (auto _ : state) {
        if (moved) {
            const int32_t turn[3] = {0, swing, 0};
            s.view.Orbit(turn);
            swing = -swing;
        }
        s.view.m_Changed = 1;
        TimedRender(s, t, allocs, present);
    }
    Report(state, t, static_cast<size_t>(p.width) * p.height, allocs, t.size());
}
void BM_FullFrameRoom(benchmark::State& state) { FullFrame(state, true, false); }
void BM_FullFrameNoRoom(benchmark::State& state) { FullFrame(state, false, false); }
void BM_FullFrameRoomMoved(benchmark::State& state) { FullFrame(state, true, true); }
void BM_FullFrameNoRoomMoved(benchmark::State& state) { FullFrame(state, false, true); }
void BM_FullFrameRoomPresented(benchmark::State& state) { FullFrame(state, true, false, true); }

// The frame right after a full frame, with the balls as they were (the
// frame a turn's first tick draws).
void BM_FirstAfterFull(benchmark::State& state)
{
    const Profile& p = kProfiles[state.range(0)];
    cqTableScene s;
    if (!OpenAtTheBreak(state, s, p, true))
        return;
    std::vector<double> t;
    t.reserve(state.max_iterations);
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.view.m_Changed = 1;
        s.Render();
        state.ResumeTiming();
        TimedRender(s, t, allocs);
    }
    Report(state, t, static_cast<size_t>(p.width) * p.height, allocs, t.size());
}

// Incremental frames over the playback of a break: the layouts of each
// tick are recorded first, then drawn in turn after a full frame and the
// frame after it.
void IncrementalBreak(benchmark::State& state, bool present)
{
    const Profile& p = kProfiles[state.range(0)];
    cqTableScene s;
    if (!Open(state, s, p))
        return;
    s.SetPreset("break");
    cqShotStroke st;
    st.power = 700;
    st.aimX = 0.02;
    st.aimZ = 1;
    cqApplyStroke(st, s.pool->m_Match);
    cqBallLayout start[16];
    std::memcpy(start, s.pool->m_Layout, sizeof start);
    std::vector<std::vector<cqBallLayout>> ticks;
    s.StartPlayback();
    while (s.Step() != -1 && ticks.size() < 2000)
        ticks.emplace_back(s.pool->m_Layout, s.pool->m_Layout + 16);
    s.pool->m_Scene.ballsMoving = 1;
    std::vector<double> t;
    t.reserve(ticks.size() * state.max_iterations);
    uint64_t allocs = 0;
    size_t counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(s.pool->m_Layout, start, sizeof start);
        s.view.m_Changed = 1;
        RenderFrame(s, present);
        RenderFrame(s, present);
        state.ResumeTiming();
        for (size_t k = 0; k < ticks.size(); ++k) {
            std::memcpy(s.pool->m_Layout, ticks[k].data(), sizeof start);
            TimedRender(s, t, allocs, present);
            ++counted;
        }
    }
    Report(state, t, static_cast<size_t>(p.width) * p.height, allocs, counted);
    state.counters["frames"] = static_cast<double>(ticks.size());
}
void BM_IncrementalBreak(benchmark::State& state) { IncrementalBreak(state, false); }
void BM_IncrementalBreakPresented(benchmark::State& state) { IncrementalBreak(state, true); }

// Stick-only frames while the cue is pulled back and pushed through.
void StickOnly(benchmark::State& state, bool present)
{
    const Profile& p = kProfiles[state.range(0)];
    cqTableScene s;
    if (!Open(state, s, p))
        return;
    s.pool->m_Scene.stickVisible = 1;
    s.SetPreset("aim");
    RenderFrame(s, present);
    RenderFrame(s, present);
    RenderFrame(s, present);
    s.view.m_StickOnly = 1;
    std::vector<double> t;
    t.reserve(state.max_iterations);
    uint64_t allocs = 0;
    int k = 0;
    for (auto _ : state) {
        s.pool->m_Match.drawBack = 0x20000 + (k++ % 40) * 0x2000;
        TimedRender(s, t, allocs, present);
    }
    Report(state, t, static_cast<size_t>(p.width) * p.height, allocs, t.size());
}
void BM_StickOnly(benchmark::State& state) { StickOnly(state, false); }
void BM_StickOnlyPresented(benchmark::State& state) { StickOnly(state, true); }

}  // namespace

BENCHMARK(BM_FullFrameRoom)->DenseRange(0, 3)->Iterations(200)->UseRealTime();
BENCHMARK(BM_FullFrameNoRoom)->DenseRange(0, 3)->Iterations(200)->UseRealTime();
BENCHMARK(BM_FullFrameRoomMoved)->DenseRange(0, 3)->Iterations(200)->UseRealTime();
BENCHMARK(BM_FullFrameNoRoomMoved)->DenseRange(0, 3)->Iterations(200)->UseRealTime();
BENCHMARK(BM_FirstAfterFull)->DenseRange(0, 3)->Iterations(200)->UseRealTime();
BENCHMARK(BM_IncrementalBreak)->DenseRange(0, 3)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StickOnly)->DenseRange(0, 3)->Iterations(300)->UseRealTime();
BENCHMARK(BM_FullFrameRoomPresented)->DenseRange(0, 3)->Iterations(200)->UseRealTime();
BENCHMARK(BM_IncrementalBreakPresented)->DenseRange(0, 3)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StickOnlyPresented)->DenseRange(0, 3)->Iterations(300)->UseRealTime();

BENCHMARK_MAIN();
