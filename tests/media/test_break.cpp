// Shots played on the headless clock as the game plays them (the frame
// timer's message every 32 ms topping up the ring and stepping the shot, the
// shot struck at any moment between two of them), with the device's
// recording on (the same recording CQX_AUDIO_OUT makes). Each kind of effect
// is a single sample of its own weight, so the recording shows which kinds
// start at each sample. Against the shot's contact list and the frames
// presented: the first frame after the strike shows the ball moving, every
// contact is heard within 10 ms of the first presented frame that shows it,
// nothing is heard that no contact of its kind explains (no late copies, no
// rattle), and no sample clips, with a stream playing and without one. The
// same break with the built effects at full volume and the room music never
// clips either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "../pool/PoolTestUtil.h"
#include "MediaTestUtil.h"
#include "base/ssArchive.h"
#include "base/ssString.h"
#include "media/cqSoundBank.h"
#include "media/ssSoundStream.h"
#include "pool/ShotRunner.h"

using namespace mediatest;
using namespace pooltest;

namespace {

constexpr double kRate = 22050.0;
constexpr double kTolMs = 10.0;
// A pocket drop is heard after the ball enters, later for a slower ball:
// at most 32 play ticks.
constexpr double kDropMs = 32 * 4.0;

constexpr uint32_t kFrameMs = 32;

// The game object's clock is the platform's tick count, as in the game, and
// frames are shown on a timer of 32 ms through `frameAt`.
struct PlatformClock : cqClockSource {
    uint32_t frameAt = 0;
    uint32_t GetTime() override { return plat::Get().GetTickCount(); }
    bool GetFrameTimer(uint32_t& next, uint32_t& periodMs) override {
        next = frameAt;
        periodMs = kFrameMs;
        return true;
    }
};

// Effect kinds by id (0 rack, then ball, cue, cushion, pocket in threes),
// each marked by one bit of weight 1024 in its single sample.
int KindOf(int id) { return id == 0 ? -1 : (id - 1) / 3; }
int KindOfContact(const cqShotContact& c) {
    if (c.partner < 16) return 0;
    return c.partner >= 22 && c.partner <= 27 ? 3 : 2;
}
const char* const kKindName[4] = {"ball", "cue", "cushion", "pocket"};

struct Frame {
    double ms;       // when presented, on the recording's time
    uint32_t shown;  // the simulation time it shows
};

struct Recorded {
    std::vector<cqShotContact> contacts;  // the strike first (partner 255)
    std::vector<int16_t> rec;
    std::vector<Frame> frames;  // presented during the shot
    double strikeMs = 0;        // when struck, on the recording's time
};

class Shots : public AudioTest {
protected:
    // Plays one shot set up by `setup` through the device; effects are the
    // marks above, or the built bank when `builtBank` is set. Without
    // `withStream` no stream is attached at all (no music to play).
    // The shot is struck `phase` ms after a frame of the timer.
    Recorded Play(const std::function<void(PoolRig&)>& setup, bool builtBank = false,
                  uint32_t volume = 10, const char16_t* room = nullptr, bool withStream = true,
                  uint32_t phase = 0) {
        Recorded out;
        PoolRig rig;
        PlatformClock clock;
        rig.pool->SetClock(&clock);
        rig.pool->InitClock();
        setup(rig);

        // The shot's contact list, from the same shot run silently.
        cqBallLayout saved[16];
        std::memcpy(saved, rig.pool->m_Layout, sizeof saved);
        cqShotResult shot;
        rig.pool->StartShotWithPower(rig.pool->m_Match.power);
        rig.pool->RunShot(cqCollectContacts, &shot);
        std::memcpy(rig.pool->m_Layout, saved, sizeof saved);
        out.contacts.push_back({0.0, 0, 255});
        out.contacts.insert(out.contacts.end(), shot.contacts.begin(), shot.contacts.end());

        ssWaveOut dev;
        dev.Init(0, 0, 0);
        const uint32_t opened = h->GetTickCount();
        dev.SetVolume(volume);
        ssArchive ark;
        ark.SetRoot(FromUtf8(CQX_TEST_DATA).c_str(), 0);
        ConstStream silence(0);
        ssOggStream roomMusic;
        ssSoundStream* music = &silence;
        if (room != nullptr) {
            roomMusic.m_Archive = &ark;
            const std::u16string name = std::u16string(room) + u".ogg", arkName = std::u16string(room) + u".ark";
            EXPECT_EQ(roomMusic.Open(name.c_str(), u"Rooms", arkName.c_str()), 0);
            music = &roomMusic;
        }
        if (withStream)
            dev.AttachStream(music);
        EXPECT_EQ(dev.m_Rate, 22050u);
        cqSoundBank bank;
        if (builtBank) {
            EXPECT_EQ(bank.LoadSounds(&dev, &ark, u"res.ark"), cqSoundCount);
        } else {
            for (int id = 0; id < cqSoundCount; ++id) {
                const int16_t mark = static_cast<int16_t>(id == 0 ? 512 : 1024 << KindOf(id));
                dev.CreateSound(reinterpret_cast<const uint8_t*>(&mark), 2, 1, 16, 22050, 1);
            }
            bank.m_Audio = &dev;
        }
        rig.pool->SetSoundSink(&bank);
        if (withStream)
            dev.StartStream(music);
        Run(dev, 320);

        // As the game does: the shot starts in one message (the stroke),
        // and each message of the frame timer tops up the ring, steps the
        // playback and presents a frame.
        clock.frameAt = h->GetTickCount() + kFrameMs;
        h->AdvanceClock(phase);
        dev.Fill();
        out.strikeMs = h->GetTickCount() - opened;
        rig.pool->BeginPlayback();
        int result = 0;
        h->AdvanceClock(kFrameMs - phase);
        for (int step = 0; step < 4000 && result != -1; ++step, h->AdvanceClock(kFrameMs)) {
            dev.Fill();
            result = rig.pool->StepPlayback();
            if (result == 1)
                out.frames.push_back({static_cast<double>(h->GetTickCount() - opened), rig.pool->m_LastShown});
        }
        EXPECT_EQ(result, -1);
        Run(dev, 1500);
        if (withStream)
            dev.DetachStream(music);
        out.rec = Recording();
        return out;
    }

    // The kinds that start at each sample.
    static int KindsAt(int16_t v) { return static_cast<int>(std::lround(v / 1024.0)); }

    // The first presented frame that shows simulation time t (the strike,
    // at 0, once the ball has moved).
    static double ShownAt(const Recorded& r, double t) {
        for (const Frame& f : r.frames)
            if (f.shown > 0 && f.shown / 16777216.0 >= t)
                return f.ms;
        return 1e18;
    }

    void CheckInStep(const Recorded& r) {
        ASSERT_FALSE(r.frames.empty()) << "no frame was shown";
        // The ball moves on the first frame after the strike.
        EXPECT_GT(r.frames[0].shown, 0u) << "the first frame after the strike shows the ball still";
        EXPECT_LE(r.frames[0].ms - r.strikeMs, static_cast<double>(kFrameMs));
        struct Due {
            double ms;
            int kind;
        };
        std::vector<Due> due;
        for (const cqShotContact& c : r.contacts) {
            if (c.partner == c.ball) continue;
            due.push_back({ShownAt(r, c.t), c.partner == 255 ? 1 : KindOfContact(c)});
        }
        const auto near = [](const Due& d, double ms) {
            return ms >= d.ms - kTolMs && ms <= d.ms + kTolMs + (d.kind == 3 ? kDropMs : 0.0);
        };
        struct Onset {
            double ms;
            int kind;
        };
        std::vector<Onset> onsets;
        for (size_t i = 0; i < r.rec.size(); ++i) {
            EXPECT_LT(std::abs(static_cast<int>(r.rec[i])), 32764) << "a clipped sample at " << i;
            if (r.rec[i] < 0) ADD_FAILURE() << "a negative mark at " << i;
            const int kinds = KindsAt(r.rec[i]);
            for (int k = 0; k < 4; ++k)
                if (kinds & (1 << k))
                    onsets.push_back({static_cast<double>(i) * 1000.0 / kRate, k});
        }
        ASSERT_FALSE(onsets.empty());
        for (const Due& d : due) {
            const bool heard = std::any_of(onsets.begin(), onsets.end(), [&](const Onset& o) {
                return o.kind == d.kind && near(d, o.ms);
            });
            EXPECT_TRUE(heard) << "no " << kKindName[d.kind] << " within " << kTolMs
                               << " ms of the frame first showing the contact at " << d.ms << " ms";
        }
        for (const Onset& o : onsets) {
            const bool explained = std::any_of(due.begin(), due.end(), [&](const Due& d) {
                return o.kind == d.kind && near(d, o.ms);
            });
            EXPECT_TRUE(explained) << "a " << kKindName[o.kind] << " at " << o.ms
                                   << " ms that no contact of its kind explains";
        }
    }
};

void Rack15(PoolRig& rig) {
    const double L = Dbl(rig.pool->m_HalfLength);
    const double d = 2.0005, row = d * std::sqrt(3.0) / 2;
    int k = 1;
    for (int r = 0; r < 5; ++r)
        for (int j = 0; j <= r; ++j)
            rig.Place(k++, (j - r / 2.0) * d, L / 2 + r * row);
    rig.Place(0, 0.1, -L / 2);
    rig.Aim(0, 1, 640);
}

// A soft stroke: the cue ball a hair from ball 1, which lies by the cushion.
void SoftStroke(PoolRig& rig) {
    const double W = Dbl(rig.pool->m_HalfWidth), L = Dbl(rig.pool->m_HalfLength);
    rig.Place(1, W - 1.25, L / 2);
    rig.Place(0, W - 3.85, L / 2);
    rig.Aim(1, 0, 12);
}

TEST_F(Shots, BreakIsHeardInStepWithThePicture) {
    const Recorded r = Play(Rack15);
    ASSERT_GT(r.contacts.size(), 20u);
    // A break: many contacts within a few milliseconds.
    int burst = 0;
    for (const cqShotContact& c : r.contacts)
        burst += c.partner < 16 && c.t - r.contacts[1].t < 0.002 ? 1 : 0;
    EXPECT_GE(burst, 5);
    CheckInStep(r);
}

// Struck at any moment between two frames: the picture never waits a frame
// for the sound, and the sound still comes with the frames.
TEST_F(Shots, StruckBetweenFramesTheBallMovesOnTheNextFrame) {
    for (uint32_t phase : {3u, 17u, 29u}) {
        for (const bool stream : {true, false}) {
            SCOPED_TRACE(testing::Message() << "struck " << phase << " ms after a frame, stream " << stream);
            SetUp();
            CheckInStep(Play(Rack15, false, 10, nullptr, stream, phase));
            TearDown();
            SetUp();
            CheckInStep(Play(SoftStroke, false, 10, nullptr, stream, phase));
            TearDown();
        }
    }
    SetUp();
}

TEST_F(Shots, SoftStrokeIsHeardInStepWithThePicture) {
    const Recorded r = Play(SoftStroke);
    // The strike, the first ball contact and the first cushion all come
    // within 100 ms.
    double ball = 1, cushion = 1;
    for (const cqShotContact& c : r.contacts) {
        if (c.partner == 255 || c.partner == c.ball) continue;
        if (c.partner < 16) ball = std::min(ball, c.t);
        else cushion = std::min(cushion, c.t);
    }
    EXPECT_LT(ball, 0.1);
    EXPECT_LT(cushion, 0.1);
    EXPECT_GT(cushion - ball, 0.016);  // apart enough to be heard apart
    CheckInStep(r);
}

// No music stream at all (the music cannot be read, or has stopped): the
// effects still keep their times.
TEST_F(Shots, WithoutMusicTheBreakIsStillHeardInStep) {
    const Recorded r = Play(Rack15, false, 10, nullptr, false);
    ASSERT_GT(r.contacts.size(), 20u);
    CheckInStep(r);
}

TEST_F(Shots, WithoutMusicASoftStrokeIsStillHeardInStep) {
    CheckInStep(Play(SoftStroke, false, 10, nullptr, false));
}

TEST_F(Shots, BreakWithTheBuiltEffectsAtFullVolumeNeverClips) {
    const Recorded r = Play(Rack15, true, 10, u"Drossway");
    // Full scale as the device plays it at level 10 (10 x 6553 of 65535).
    const int fullScale = 32767 * 65530 / 65535;
    int loud = 0, clipped = 0;
    for (int16_t s : r.rec) {
        loud += std::abs(static_cast<int>(s)) > 8000 ? 1 : 0;
        clipped += std::abs(static_cast<int>(s)) >= fullScale ? 1 : 0;
    }
    EXPECT_GT(loud, 100);  // it was heard
    EXPECT_EQ(clipped, 0);
}

}  // namespace
