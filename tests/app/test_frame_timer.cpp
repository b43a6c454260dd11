// A shot played on the platform's own message loop and frame timer, with
// the loop running late: each handler takes so long that the next tick is
// overdue when it ends, and the pen moved meanwhile, so that its move is
// handled before the late tick (input goes first). The game object reads
// the timer as the program's clock does. Every frame of the shot is one of
// the timer's, each once and in order, never a frame at the time of the
// pen's move, nor one earlier in play time than the frame before; every
// contact sound is timed for one of the timer's frames; and a stroke taken
// in such a handler (the computer strikes on whatever event comes) shows no
// still table: the first frame after it shows the ball moving.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../pool/PoolTestUtil.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

using namespace pooltest;

namespace {

constexpr uint32_t kPeriod = 32;

// The game object's clock as the program gives it: the platform's time and
// its frame timer.
struct PlatformClock : cqClockSource {
    plat::Backend* backend = nullptr;
    uint32_t GetTime() override { return backend->GetTickCount(); }
    bool GetFrameTimer(uint32_t& next, uint32_t& periodMs) override {
        return backend->NextTimerTick(next, periodMs);
    }
};

// A sound as sent: when, and the delay asked for (4 ms ticks).
struct TimedSound {
    uint32_t at;
    int delay;
};
struct TimedSink : cqSoundSink {
    plat::Backend* backend = nullptr;
    std::vector<TimedSound> sounds;
    int PlaySound(int, int delay) override {
        sounds.push_back({backend->GetTickCount(), delay});
        return 0;
    }
};

// A frame the playback showed: when, the timer's frame it showed and the
// simulation time of the layout.
struct Frame {
    uint32_t at;
    uint32_t timerFrame;
    uint32_t simShown;
    uint8_t byPen;
};

struct LateLoop;
LateLoop* g_Loop = nullptr;
intptr_t Proc(uint32_t message, uint32_t, uint32_t);

// The loop: a headless platform whose handlers are slow. `overdue` lists by
// how much each tick's handler leaves the next tick overdue (cycled; a
// negative value ends the handler that much before the next tick).
struct LateLoop {
    plat::HeadlessBackend& h = Installed();
    PoolRig rig;
    PlatformClock clock;
    TimedSink sink;
    std::vector<int> overdue;
    size_t next = 0;
    uint32_t beat = 0;  // a time the timer's ticks fall due on
    bool playing = false;
    bool strikeOnPen = false;  // the next pen move strikes the shot
    std::vector<Frame> frames;
    uint32_t struckAt = 0;
    int result = 0;

    LateLoop() {
        g_Loop = this;
        clock.backend = &h;
        sink.backend = &h;
        std::string error;
        EXPECT_TRUE(h.LoadScript("wait 600000\n", error)) << error;
        h.SetTickCount(5000);
        rig.pool->SetClock(&clock);
        rig.pool->SetSoundSink(&sink);
        rig.pool->InitClock();
        EXPECT_TRUE(h.CreateMainWindow("CQX", "cqx", Proc));
        h.SetTimer(1, kPeriod);
        beat = h.GetTickCount() + kPeriod;
    }
    ~LateLoop() {
        g_Loop = nullptr;
        plat::Uninstall();
    }
    static plat::HeadlessBackend& Installed() {
        auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        plat::HeadlessBackend& h = *b;
        plat::Install(std::move(b));
        return h;
    }

    // The latest tick due at or before `t`.
    uint32_t BeatAtOrBefore(uint32_t t) const {
        const int32_t d = int32_t(t - beat);
        const int32_t k = d >= 0 ? d / int32_t(kPeriod) : -((-d + int32_t(kPeriod) - 1) / int32_t(kPeriod));
        return beat + uint32_t(k * int32_t(kPeriod));
    }

    void Step(bool byPen) {
        if (!playing)
            return;
        const int r = rig.pool->StepPlayback();
        if (r == 1)
            frames.push_back({h.GetTickCount(), rig.pool->m_PlaybackFrameAt, rig.pool->m_LastShown,
                              uint8_t(byPen)});
        if (r == -1) {
            playing = false;
            result = -1;
        }
    }

    void OnTick() {
        Step(false);
        // The handler runs on past the next tick's time, and the pen moves
        // while it does.
        const int late = overdue[next++ % overdue.size()];
        const uint32_t nextTick = BeatAtOrBefore(h.GetTickCount()) + kPeriod;
        const uint32_t end = nextTick + uint32_t(late);
        if (int32_t(end - h.GetTickCount()) > 0)
            h.SetTickCount(end);
        h.StylusMove(100 + int(next % 50), 120);
    }

    void OnPen() {
        if (strikeOnPen) {
            strikeOnPen = false;
            struckAt = h.GetTickCount();
            rig.pool->BeginPlayback();
            playing = true;
            return;
        }
        Step(true);
    }

    // Runs the loop until the shot ends (or a guard of ticks).
    void Run(int maxMessages = 20000) {
        plat::Msg m;
        for (int i = 0; i < maxMessages && (playing || strikeOnPen) && h.GetMessage(m); ++i)
            h.DispatchMessage(m);
    }
};

intptr_t Proc(uint32_t message, uint32_t, uint32_t) {
    if (g_Loop == nullptr)
        return 0;
    if (message == plat::kMsgTimer)
        g_Loop->OnTick();
    else if (message == plat::kMsgMouseMove)
        g_Loop->OnPen();
    return 0;
}

// A break of the nine-ball rack: many contacts, about two seconds.
void Break(PoolRig& r) {
    RackNine(r, Dbl(r.pool->m_HalfLength));
    r.Aim(0.02, 1, 600);
}

}  // namespace

// The pen's move handled while a tick is overdue shows that tick's frame
// (the time it fell due), which the late tick then does not show again;
// a move before a tick is due shows nothing new. With ticks overdue by up
// to a millisecond short of a period, every one of the timer's frames is
// shown once, in order, the balls never stepping back, and every sound is
// timed for a frame of the timer.
TEST(FrameTimer, ALateLoopWithThePenMovingShowsEveryTimerFrameOnceInOrder) {
    LateLoop loop;
    loop.overdue = {1, 13, 31, -20, 5, 22, 0, -3, 17, 30};
    Break(loop.rig);
    loop.strikeOnPen = true;
    loop.Run();
    ASSERT_EQ(loop.result, -1) << "the shot did not end";
    const std::vector<Frame>& f = loop.frames;
    ASSERT_GT(f.size(), 30u);
    int byPen = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i << " shown at " << f[i].at << " ms"
                                        << (f[i].byPen ? " (a pen move)" : " (a tick)"));
        byPen += f[i].byPen;
        // The timer's latest tick at the time it is shown.
        EXPECT_EQ(f[i].timerFrame, loop.BeatAtOrBefore(f[i].at)) << "a frame off the timer";
        if (i == 0)
            continue;
        EXPECT_EQ(f[i].timerFrame - f[i - 1].timerFrame, kPeriod) << "a timer frame skipped or shown again";
        EXPECT_GE(f[i].simShown, f[i - 1].simShown) << "the balls step back";
    }
    // Most frames came late, the pen's move handled first.
    EXPECT_GT(byPen, int(f.size()) / 2);
    // Each sound is heard with one of the timer's frames (to the 4 ms tick
    // it is asked in).
    ASSERT_GT(loop.sink.sounds.size(), 5u);
    for (const TimedSound& s : loop.sink.sounds) {
        const uint32_t heard = s.at + uint32_t(s.delay) * 4;
        const uint32_t frame = loop.BeatAtOrBefore(heard + kPeriod / 2);
        EXPECT_LE(std::abs(int32_t(heard - frame)), 2) << "a sound sent at " << s.at << " ms for " << heard
                                                       << " ms, off the frame at " << frame << " ms";
    }
}

// The stroke taken in a handler that runs while a tick is overdue (the
// computer strikes on whatever event comes first): the frame of that tick
// is the stroke's own picture, so the first frame the playback shows after
// it moves the ball, and it is the timer's next.
TEST(FrameTimer, AStrokeWhileATickIsOverdueShowsNoStillFrame) {
    for (const int overdue : {1, 9, 16, 24, 31}) {
        SCOPED_TRACE(testing::Message() << "overdue by " << overdue << " ms");
        LateLoop loop;
        loop.overdue = {overdue};
        loop.rig.Place(0, 0, -10);
        loop.rig.Place(1, 0, 10);
        loop.rig.Aim(0, 1, 300);
        loop.strikeOnPen = true;
        loop.Run(400);
        ASSERT_FALSE(loop.frames.empty()) << "no frame shown";
        const Frame& first = loop.frames.front();
        EXPECT_GT(first.simShown, 0u) << "a still table at " << first.at << " ms after the stroke at "
                                      << loop.struckAt << " ms";
        EXPECT_EQ(first.timerFrame, loop.BeatAtOrBefore(loop.struckAt) + kPeriod);
    }
}
