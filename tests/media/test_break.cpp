// A break played on the headless clock as the game plays it (a message every
// 32 ms topping up the ring and stepping the shot), with the device's
// recording on: every contact of the shot's contact list is heard within one
// ring buffer of its time, and nothing is heard that no contact explains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../pool/PoolTestUtil.h"
#include "MediaTestUtil.h"
#include "media/cqSoundBank.h"
#include "pool/ShotRunner.h"

using namespace mediatest;
using namespace pooltest;

namespace {

constexpr long kBufferFrames = 1280;

// The game object's clock is the platform's tick count, as in the game.
struct PlatformClock : cqClockSource {
    uint32_t GetTime() override { return plat::Get().GetTickCount(); }
};

struct CountingBank : cqSoundBank {
    int calls = 0;
    int PlaySound(int id, int delay) override {
        ++calls;
        return cqSoundBank::PlaySound(id, delay);
    }
};

class Break : public AudioTest {};

TEST_F(Break, EachContactIsHeardAtItsTime) {
    PoolRig rig;
    PlatformClock clock;
    rig.pool->SetClock(&clock);
    rig.pool->InitClock();
    // Fifteen balls in a triangle and a hard break.
    const double L = Dbl(rig.pool->m_HalfLength);
    const double d = 2.0005, row = d * std::sqrt(3.0) / 2;
    int k = 1;
    for (int r = 0; r < 5; ++r)
        for (int j = 0; j <= r; ++j)
            rig.Place(k++, (j - r / 2.0) * d, L / 2 + r * row);
    rig.Place(0, 0.1, -L / 2);
    rig.Aim(0, 1, 640);

    // The shot's contact list, from the same shot run silently.
    cqBallLayout saved[16];
    std::memcpy(saved, rig.pool->m_Layout, sizeof saved);
    cqShotResult shot;
    rig.pool->StartShotWithPower(rig.pool->m_Match.power);
    rig.pool->RunShot(cqCollectContacts, &shot);
    std::memcpy(rig.pool->m_Layout, saved, sizeof saved);
    ASSERT_GT(shot.contacts.size(), 20u);

    // The device with every effect a single full-scale sample, so that each
    // effect's start is one sharp mark in the recording.
    ssWaveOut dev;
    dev.Init(0, 0, 0);
    const uint32_t opened = h->GetTickCount();
    dev.SetVolume(10);
    const uint8_t one = 255;
    for (int i = 0; i < cqSoundCount; ++i)
        dev.CreateSound(&one, 1, 1, 8, 8000, 1);
    CountingBank bank;
    bank.m_Audio = &dev;
    rig.pool->SetSoundSink(&bank);
    ConstStream music(0);
    dev.AttachStream(&music);
    dev.StartStream(&music);
    Run(dev, 320);

    rig.pool->BeginPlayback();
    const uint32_t strike = rig.pool->m_PlayClockBase;
    int result = 0;
    for (int step = 0; step < 2000 && result != -1; ++step) {
        h->AdvanceClock(32);
        dev.Fill();
        result = rig.pool->StepPlayback();
    }
    ASSERT_EQ(result, -1);
    Run(dev, 1500);
    dev.DetachStream(&music);
    const std::vector<int16_t> rec = Recording();
    EXPECT_GT(bank.calls, 20);

    // The marks: the first sample of each run of loud samples.
    std::vector<long> marks;
    for (size_t i = 0; i < rec.size(); ++i)
        if (std::abs(rec[i]) > 1000 && (i == 0 || std::abs(rec[i - 1]) <= 1000))
            marks.push_back(static_cast<long>(i));
    ASSERT_FALSE(marks.empty());

    // When each contact is due in the recording, and how late it may be: a
    // ball dropping into a pocket is heard up to 32 play ticks later.
    struct Due {
        long at, late;
    };
    std::vector<Due> due;
    const auto frameOf = [&](double seconds) {
        return std::lround((static_cast<double>(strike - opened) + seconds * 1000.0) * 22.05);
    };
    for (const cqShotContact& c : shot.contacts) {
        const bool pocket = c.partner >= 22 && c.partner <= 27;
        due.push_back({frameOf(c.t), pocket ? std::lround(33 * 4 * 22.05) : 0});
    }
    for (const Due& e : due) {
        const bool heard = std::any_of(marks.begin(), marks.end(), [&](long m) {
            return m >= e.at - kBufferFrames && m <= e.at + e.late + kBufferFrames;
        });
        EXPECT_TRUE(heard) << "nothing heard within a buffer of the contact due at frame " << e.at;
    }
    // The cue strike is asked for as the stroke is made (one tick ahead), so
    // it follows what the device already holds: at most two buffers.
    due.push_back({frameOf(0.004), 2 * kBufferFrames});
    for (long m : marks) {
        const bool explained = std::any_of(due.begin(), due.end(), [&](const Due& e) {
            return m >= e.at - kBufferFrames && m <= e.at + e.late + kBufferFrames;
        });
        EXPECT_TRUE(explained) << "a sound at frame " << m << " that no contact explains";
    }
}

}  // namespace
