// The recorded shot and its playback on a fake clock: chunked simulation of
// long shots, interpolation between frames, skipping, rewinding, seeking,
// the scratch at the end, and the safety limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PoolTestUtil.h"

using namespace pooltest;

namespace {

// A shot of many frames: a hard break of fifteen balls (about 150 frames).
void LongShot(PoolRig& r) {
    r.ClearBalls();
    const double L = Dbl(r.pool->m_HalfLength);
    const double d = 2.0005, row = d * std::sqrt(3.0) / 2;
    int k = 1;
    for (int rI = 0; rI < 5; ++rI)
        for (int j = 0; j <= rI; ++j) r.Place(k++, (j - rI / 2.0) * d, L / 2 + rI * row);
    r.Place(0, 0.1, -L / 2);
    r.Aim(0, 1, 640);
}

// A clock with a frame timer of 32 ms whose frames fall on `frameAt`.
struct TimedClock : FakeClock {
    uint32_t frameAt = 0;
    bool GetFrameTimer(uint32_t& next, uint32_t& periodMs) override {
        next = frameAt;
        periodMs = 32;
        return true;
    }
};

struct Final {
    int32_t pos[16][3];
    uint8_t state[16];
};

Final SilentFinal(PoolRig& r) {
    cqBallLayout saved[16];
    std::memcpy(saved, r.pool->m_Layout, sizeof saved);
    r.pool->StartShotWithPower(r.pool->m_Match.power);
    r.pool->RunShot(nullptr, nullptr);
    Final f;
    for (int i = 0; i < 16; ++i) {
        const cqBallState& s = r.pool->CurFrame()[i];
        f.state[i] = s.state;
        for (int k = 0; k < 3; ++k) f.pos[i][k] = s.state == cqStateOffTable ? 0 : s.pos[k];
    }
    std::memcpy(r.pool->m_Layout, saved, sizeof saved);
    return f;
}

void ExpectLayoutIs(const cqPool& p, const Final& f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p.m_Layout[i].state, f.state[i]) << i;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p.m_Layout[i].pos[k], f.pos[i][k]) << i;
    }
}

}  // namespace

TEST(Playback, LongShotPlaysToTheSilentResult) {
    PoolRig r;
    LongShot(r);
    const Final expect = SilentFinal(r);
    r.pool->BeginPlayback();
    int shown = 0, steps = 0, result = 0;
    uint32_t maxBuffered = 0;
    for (; steps < 20000; ++steps) {
        r.clock.now += 32;
        result = r.pool->StepPlayback();
        if (r.pool->m_FramesBuffered > maxBuffered) maxBuffered = r.pool->m_FramesBuffered;
        if (result == 1) ++shown;
        if (result == -1) break;
    }
    EXPECT_EQ(result, -1);
    EXPECT_LE(maxBuffered, 256u);
    EXPECT_GT(shown, 10);
    EXPECT_GT(r.pool->m_HighestFrame, 100);
    EXPECT_EQ(r.pool->m_Finished, 1);
    EXPECT_EQ(r.pool->m_ShotInProgress, 0);
    ExpectLayoutIs(*r.pool, expect);
}

// With 256 frames buffered the simulation waits for the shown frame to move
// on, and goes on once it has.
TEST(Playback, FullRingWaitsForTheShownFrame) {
    PoolRig r;
    LongShot(r);
    r.pool->BeginPlayback();
    r.pool->m_FramesBuffered = 256;
    const uint32_t last = r.pool->m_LastFrameNo;
    EXPECT_GE(r.pool->StepPlayback(), 0);   // returns: no simulation, no spinning
    EXPECT_EQ(r.pool->m_LastFrameNo, last);
    r.clock.now += 100;
    EXPECT_GE(r.pool->StepPlayback(), 0);
    EXPECT_NE(r.pool->m_LastFrameNo, last);
}

// After a shot that wrapped the ring, no rewind; and a seek earlier than
// every stored frame ends on the oldest one.
TEST(Playback, WrappedRingRefusesRewindAndSeeksEnd) {
    PoolRig r;
    LongShot(r);
    r.pool->BeginPlayback();
    r.pool->SkipPlayback();
    r.pool->m_HighestFrame = 255;
    r.pool->BeginRewind();
    r.clock.now += 100;
    EXPECT_EQ(r.pool->StepRewind(), -1);
    EXPECT_EQ(r.pool->m_ShotInProgress, 0);
    for (uint32_t& t : r.pool->m_FrameStart) t = 5000;
    r.pool->m_FramesRecorded = 256;
    EXPECT_EQ(r.pool->SeekPlayback(0), 0u);
    EXPECT_EQ(r.pool->m_FramesBuffered, 256u);
}

TEST(Playback, SkipReachesTheEndEvenWithTheRingFull) {
    PoolRig r;
    LongShot(r);
    const Final expect = SilentFinal(r);
    r.pool->BeginPlayback();
    for (int i = 0; i < 3; ++i) {
        r.clock.now += 32;
        EXPECT_GE(r.pool->StepPlayback(), 0);
    }
    r.pool->m_FramesBuffered = 256;   // as if the shown frame had fallen far behind
    const size_t soundsBefore = r.sink.calls.size();
    EXPECT_EQ(r.pool->SkipPlayback(), 1u);
    EXPECT_EQ(r.sink.calls.size(), soundsBefore);   // a skipped shot is silent
    EXPECT_EQ(r.pool->m_ShotInProgress, 0);
    ExpectLayoutIs(*r.pool, expect);
    EXPECT_EQ(r.pool->StepPlayback(), -1);
}

TEST(Playback, FramesJoinUpBetweenEvents) {
    PoolRig r;
    RackNine(r, 38.0);
    r.Aim(0.05, 1, 300, 0.2, -0.2);
    r.pool->StartShotWithPower(r.pool->m_Match.power);
    int checked = 0;
    double worst = 0;
    for (int guard = 0; guard < 2000; ++guard) {
        const uint32_t prevRec = r.pool->m_CurRec, prevNo = r.pool->m_LastFrameNo;
        r.pool->FindNextEvent();
        if (!r.pool->m_HaveBatch) break;
        bool inBatch[16] = {};
        for (uint32_t i = 0; i < r.pool->m_BatchBytes / 2; ++i) {
            inBatch[r.pool->m_Batch[i].ball] = true;
            if (r.pool->m_Batch[i].partner < 16) inBatch[r.pool->m_Batch[i].partner] = true;
        }
        const uint32_t delta = r.pool->m_NextDelta;
        r.pool->ProcessEvent();
        if (delta == 0) continue;
        r.pool->GetBallsAtTime(prevRec, r.pool->m_FrameStart[r.pool->m_LastFrameNo] - r.pool->m_FrameStart[prevNo]);
        const cqBallState* now = r.pool->CurFrame();
        for (int b = 0; b < 16; ++b) {
            if (inBatch[b] || now[b].state == cqStateOffTable) continue;
            const double d = std::hypot(Dbl(r.pool->m_Layout[b].pos[0] - now[b].pos[0]),
                                        Dbl(r.pool->m_Layout[b].pos[2] - now[b].pos[2]));
            worst = std::max(worst, d);
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
    EXPECT_LT(worst, 0.01);
}

TEST(Playback, RewindReturnsToTheStartWithinOneSecond) {
    PoolRig r;
    RackNine(r, 38.0);
    r.Aim(0, 1, 200);
    const int32_t start0 = r.pool->m_Layout[0].pos[2];
    r.pool->BeginPlayback();
    int result = 0;
    for (int i = 0; i < 5000 && result != -1; ++i) {
        r.clock.now += 32;
        result = r.pool->StepPlayback();
    }
    ASSERT_EQ(result, -1);
    ASSERT_LT(r.pool->m_HighestFrame, 255);
    r.pool->BeginRewind();
    EXPECT_EQ(r.pool->m_NoReplay, 1);
    const uint32_t t0 = r.pool->GetTicks();
    int steps = 0;
    result = 0;
    while (result != -1 && steps < 1000) {
        r.clock.now += 32;
        result = r.pool->StepRewind();
        ++steps;
    }
    EXPECT_EQ(result, -1);
    EXPECT_LE(r.pool->GetTicks() - t0, 260u);
    EXPECT_EQ(r.pool->m_Layout[0].pos[2], start0);
    // The rewind ends with nothing in progress, although the struck ball of
    // frame 0 is moving.
    EXPECT_EQ(r.pool->m_ShotInProgress, 0);
    // A second rewind is refused until the next shot, and ends at once.
    r.pool->BeginRewind();
    r.clock.now += 32;
    EXPECT_EQ(r.pool->StepRewind(), -1);
}

TEST(Playback, ScratchPutsTheCueBallBackOnce) {
    PoolRig r;
    r.Place(0, 0, 0);
    r.Place(5, 3, -20);
    r.Aim(-1, 0, 40);
    r.pool->BeginShotLog();
    r.pool->BeginPlayback();
    int result = 0;
    for (int i = 0; i < 5000 && result != -1; ++i) {
        r.clock.now += 32;
        result = r.pool->StepPlayback();
    }
    ASSERT_EQ(result, -1);
    EXPECT_EQ(r.pool->m_Scratch, 1);
    EXPECT_EQ(r.pool->m_Layout[0].state, cqStateRest);
    EXPECT_EQ(r.pool->m_Layout[0].pos[0], 0);
    EXPECT_EQ(r.pool->m_Layout[0].pos[2], -3 * (r.pool->m_HalfLength >> 2));
    // Playing on changes nothing.
    EXPECT_EQ(r.pool->StepPlayback(), -1);
    EXPECT_EQ(r.pool->m_Layout[0].pos[2], -3 * (r.pool->m_HalfLength >> 2));
}

TEST(Playback, CueBallReturnAvoidsBallsAndAlwaysEnds) {
    PoolRig r;
    const int32_t z0 = -3 * (r.pool->m_HalfLength >> 2);
    r.Place(0, 0, 0);
    r.pool->m_Layout[0].state = cqStateOffTable;
    r.Place(1, 0, Dbl(z0));
    r.pool->PlaceCueBall();
    EXPECT_EQ(r.pool->m_Layout[0].pos[0], 0x40000);
    // All four spots covered: the search goes on and ends on a free spot.
    r.Place(2, 4, Dbl(z0));
    r.Place(3, 0, Dbl(z0 ^ 0x40000));
    r.Place(4, 4, Dbl(z0 ^ 0x40000));
    r.pool->PlaceCueBall();
    for (int n = 1; n <= 4; ++n) {
        const double d = std::hypot(Dbl(r.pool->m_Layout[n].pos[0] - r.pool->m_Layout[0].pos[0]),
                                    Dbl(r.pool->m_Layout[n].pos[2] - r.pool->m_Layout[0].pos[2]));
        EXPECT_GE(d, 2.0) << n;
    }
}

TEST(Playback, FrozenClockNeverSpins) {
    PoolRig r;
    RackNine(r, 38.0);
    r.Aim(0, 1, 640);
    r.pool->BeginPlayback();
    for (int i = 0; i < 20; ++i) EXPECT_GE(r.pool->StepPlayback(), 0);
    EXPECT_EQ(r.pool->m_ShotInProgress, 1);
}

TEST(SafetyLimits, EventAndZeroTimeCapsStopEveryBall) {
    for (int which = 0; which < 3; ++which) {
        PoolRig r;
        RackNine(r, 38.0);
        r.Aim(0, 1, 300);
        r.pool->StartShotWithPower(r.pool->m_Match.power);
        for (int i = 0; i < 20; ++i) {
            r.pool->FindNextEvent();
            r.pool->ProcessEvent();
        }
        if (which == 0) r.pool->m_EventCount = cqMaxEventsPerShot;
        else if (which == 1) r.pool->m_ZeroRun = cqMaxZeroTimeEvents;
        else r.pool->m_SimTime = cqMaxShotTime;
        EXPECT_EQ(r.pool->RunShot(nullptr, nullptr), 0);
        EXPECT_EQ(r.pool->m_ForcedStop, 1);
        for (int i = 0; i < 16; ++i) {
            const uint8_t s = r.pool->CurFrame()[i].state;
            EXPECT_TRUE(s == cqStateRest || s == cqStateOffTable) << i;
        }
    }
}

// The aim preview: on an empty table the distance to the cushion; towards
// a ball, the distance to the contact.
TEST(AimPreview, LineLength) {
    PoolRig r;
    const double L = Dbl(r.pool->m_HalfLength);
    r.Place(0, 0, 0);
    r.pool->m_Striker = 0;
    EXPECT_NEAR(Dbl(r.pool->GetAimLineLength(0, 0x40000000)), L - 1, 1e-3);
    r.Place(4, 0, 10);
    EXPECT_NEAR(Dbl(r.pool->GetAimLineLength(0, 0x40000000)), 8.0, 1e-3);
    r.Place(4, 1.0, 10);
    EXPECT_NEAR(Dbl(r.pool->GetAimLineLength(0, 0x40000000)), 10 - std::sqrt(3.0), 1e-3);
}

// A device that holds its last `latencyMs` of output beyond reach (its own
// buffer), under a frame timer of 32 ms: the picture waits only when the
// strike cannot be heard with the first frame after it. Struck `phase` ms
// after a frame: the first frame that shows the ball move is the first one
// at least the latency (and a millisecond) after the strike, no frame before
// it is shown (the stroke's picture, the stick at the ball, stays: never a
// still table without the stick), and the cue sound is asked for that
// frame's time (in play ticks, at least one).
TEST(Playback, TheStrikeWaitsOnlyForWhatTheDeviceHoldsBeyondReach) {
    struct LateSink : RecordingSink {
        int latencyMs = 0;
        int GetLatencyMs() override { return latencyMs; }
    };
    const struct Case {
        uint32_t phase;
        int latency;
        uint32_t firstMoving;  // ms after the strike
    } cases[] = {{0, 0, 32}, {17, 0, 15}, {31, 0, 1}, {0, 23, 32}, {17, 23, 47}, {5, 40, 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", latency " << c.latency);
        PoolRig r;
        TimedClock clock;
        LateSink sink;
        sink.latencyMs = c.latency;
        r.pool->SetClock(&clock);
        r.pool->SetSoundSink(&sink);
        r.Place(0, 0, -10);
        r.Place(1, 0, 10);
        r.Aim(0, 1, 200);
        const uint32_t struck = clock.now;
        clock.frameAt = struck + 32 - c.phase;
        r.pool->BeginPlayback();
        r.pool->SendSounds(true);
        ASSERT_FALSE(sink.calls.empty());
        EXPECT_EQ((sink.calls[0].first - 1) / 3, 1) << "the cue first";
        // In 4 ms ticks, at least one.
        EXPECT_EQ(sink.calls[0].second, std::max(1, static_cast<int>((c.firstMoving + 2) / 4)));
        uint32_t firstMoving = 0;
        for (clock.now = clock.frameAt; firstMoving == 0 && clock.now < struck + 200; clock.now += 32) {
            const int32_t shown = r.pool->StepPlayback();
            if (r.pool->m_LastShown > 0)
                firstMoving = clock.now - struck;
            EXPECT_EQ(shown, firstMoving != 0 ? 1 : 0)
                << "a frame shown " << clock.now - struck << " ms after the strike";
        }
        EXPECT_EQ(firstMoving, c.firstMoving);
    }
}

// Under a frame timer the shot's pictures are the timer's frames: a step
// between two of them (the playback stepped by a stylus move or a key)
// shows nothing new, whether it comes early or late in the period, and the
// next frame moves the balls on.
TEST(Playback, BetweenTheFrameTimersFramesNothingNewIsShown) {
    PoolRig r;
    TimedClock clock;
    r.pool->SetClock(&clock);
    LongShot(r);
    const uint32_t struck = clock.now;
    clock.frameAt = struck + 32 - 5;
    r.pool->BeginPlayback();
    EXPECT_EQ(r.pool->StepPlayback(), 0) << "the frame the stroke fell in";
    uint32_t last = r.pool->m_LastShown;
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        clock.now = clock.frameAt + 32 * frame;
        EXPECT_EQ(r.pool->StepPlayback(), 1);
        EXPECT_GT(r.pool->m_LastShown, last);
        last = r.pool->m_LastShown;
        for (const uint32_t between : {1u, 13u, 31u}) {
            clock.now = clock.frameAt + 32 * frame + between;
            EXPECT_EQ(r.pool->StepPlayback(), 0) << between << " ms after the frame";
            EXPECT_EQ(r.pool->m_LastShown, last) << between << " ms after the frame";
        }
    }
}
