// The audio device on the headless wave-out: one rate everywhere, effect
// conversion, effects placed at their delay in the recorded output, volume,
// the music switch, stop and start, and the order of shut-down.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

#include "MediaTestUtil.h"

using namespace mediatest;

namespace {

constexpr uint32_t kBuffer = 1280;  // frames in a ring buffer (5 x 1024 bytes)
// A sample as the device plays it at volume level 10 (10 x 6553 of 65535).
int16_t AtLevel10(int v) { return static_cast<int16_t>(v * 65530 / 65535); }

class Device : public AudioTest {
protected:
    void Open() {
        dev = std::make_unique<ssWaveOut>();
        dev->m_StopSleepMs = 10;
        dev->Init(0, 0, 0);
        opened = h->GetTickCount();
        dev->SetVolume(10);
    }
    // An effect of one full-scale sample (8-bit 255), registered with the
    // device; returns its id.
    uint32_t Impulse() {
        const uint8_t one = 255;
        dev->CreateSound(&one, 1, 1, 8, 8000, 1);
        return dev->SoundCount() - 1;
    }
    void Stream(int16_t value = 0) {
        stream = std::make_unique<ConstStream>(value);
        ASSERT_EQ(dev->AttachStream(stream.get()), 0u);
        started = h->GetTickCount();
        ASSERT_EQ(dev->StartStream(stream.get()), 0u);
    }
    long FrameAt(uint32_t tick) const { return static_cast<long>(tick - opened) * 2205 / 100; }
    void TearDown() override {
        if (dev && stream)
            dev->DetachStream(stream.get());
        dev.reset();
        stream.reset();
        AudioTest::TearDown();
    }
    std::unique_ptr<ssWaveOut> dev;
    std::unique_ptr<ConstStream> stream;
    uint32_t opened = 0, started = 0;
};

TEST_F(Device, OpensAtOneRateAndConvertsEffectsThere) {
    Open();
    ASSERT_NE(dev->m_Handle, nullptr);
    EXPECT_EQ(dev->m_Rate, 22050u);  // 8000 Hz is refused; the fall-back rate
    const uint8_t src[16] = {0, 64, 128, 192, 255, 1, 2, 3, 250, 128, 7, 8, 9, 10, 11, 200};
    ASSERT_EQ(dev->CreateSound(src, 16, 1, 8, 8000, 1), 0u);
    const plat::WaveHeader& e = *dev->m_Sounds.back();
    EXPECT_EQ(e.user, 8000u);
    // 16 x 22050 / 8000 frames, each the source sample below it.
    ASSERT_EQ(e.bufferLength, 44u * 4);
    for (uint32_t i = 0; i < 44; ++i) {
        int16_t l, r;
        std::memcpy(&l, e.data + i * 4, 2);
        std::memcpy(&r, e.data + i * 4 + 2, 2);
        const int want = (src[i * 8000 / 22050] - 128) * 256;
        EXPECT_EQ(l, want) << i;
        EXPECT_EQ(r, want) << i;
    }
    // Already in the device's form: copied.
    const int16_t stereo[4] = {100, -100, 32767, -32768};
    dev->CreateSound(reinterpret_cast<const uint8_t*>(stereo), 8, 2, 16, 22050, 1);
    EXPECT_EQ(std::memcmp(dev->m_Sounds.back()->data, stereo, 8), 0);
}

TEST_F(Device, WithoutADeviceEverythingIsSilentAndSafe) {
    plat::SetHeadlessWaveOutDevices(0);
    Open();
    EXPECT_EQ(dev->m_Handle, nullptr);
    const uint8_t one = 255;
    EXPECT_EQ(dev->CreateSound(&one, 1, 1, 8, 8000, 1), 4u);
    EXPECT_EQ(dev->SoundCount(), 1u);  // the id is kept
    EXPECT_EQ(dev->PlaySound(0, 10), ssAudioFail);
    EXPECT_EQ(dev->Fill(), ssAudioFail);
    EXPECT_EQ(dev->GetPosition(), 0u);
    ConstStream s;
    dev->AttachStream(&s);
    EXPECT_EQ(dev->StartStream(&s), ssAudioFail);
    dev->StopStream(&s);
    dev->DetachStream(&s);
    EXPECT_EQ(dev->m_PrimarySource, nullptr);
}

TEST_F(Device, AnEffectIdOutOfRangeIsRefused) {
    Open();
    for (int i = 0; i < 13; ++i)
        Impulse();
    EXPECT_EQ(dev->PlaySound(12, 0), 0u);
    EXPECT_EQ(dev->PlaySound(13, 0), ssAudioFail);
    EXPECT_EQ(dev->PlaySound(0xFFFFFFFFu, 0), ssAudioFail);
}

// The mixing rule, then a soft limit above 24576 that bends the rest
// towards full scale without reaching it: stacked effects round off
// instead of sticking at the rails.
TEST(Mixing, MixRule) {
    struct Case {
        int a, s, want;
    } cases[] = {
        {0, 1000, 1000},          {1000, 0, 1000},          {12000, 12000, 23451},
        {16384, 16384, 28398},    {32767, 32767, 31277},    {-32768, -32768, -31506},
        {-20000, -20000, -30097}, {20000, -20000, 1526},    {-1000, 3000, 2012},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ssWaveOut::Mix(c.a, c.s), c.want) << c.a << " " << c.s;
    // Stacking any number of full-scale effects never reaches full scale,
    // and a louder mix is never quieter.
    int32_t a = 0, prev = 0;
    for (int i = 0; i < 64; ++i) {
        a = ssWaveOut::Mix(a, 32767);
        EXPECT_LT(a, 32767);
        EXPECT_GE(a, prev);
        prev = a;
    }
    for (int m = 0; m < 32767; m += 97)
        EXPECT_LE(ssWaveOut::Mix(m, 0), ssWaveOut::Mix(m + 97, 0));
}

// An effect asked for `delay` play ticks (4 ms) ahead starts that much later
// in what the device played, whether that lies in what the device already
// holds, in the buffers filled after it or beyond them.
TEST_F(Device, EffectsStartAtTheirDelay) {
    struct Case {
        uint32_t after;  // ms into the stream when it is asked for
        uint32_t delay;  // ticks
        long wantMs;     // after the stream's start
    } cases[] = {
        {0, 50, 200},       // inside the buffers already filled
        {0, 5, 20},         // inside what the device holds
        {0, 0, 0},          // at once
        {96, 10, 136},      // in the device's second buffer
        {320, 100, 720},    // later, with the device part way through
        {0, 500, 2000},     // beyond the filled ring: waits for a later fill
        {0, 195, 780},      // in the last buffer filled
        {0, 205, 820},      // in the first buffer not yet filled
    };
    for (const Case& c : cases) {
        SetUp();
        h->AdvanceClock(100);
        Open();
        const uint32_t id = Impulse();
        h->AdvanceClock(60);
        Stream(0);
        Run(*dev, c.after);
        ASSERT_EQ(dev->PlaySound(id, c.delay), 0u);
        Run(*dev, 2600);
        dev->DetachStream(stream.get());
        const std::vector<int16_t> rec = Recording();
        const long start = FrameAt(started);
        const long want = start + c.wantMs * 2205 / 100;
        const long got = FirstAbove(rec, 0, 1000);
        EXPECT_EQ(got, want) << "delay " << c.delay << " after " << c.after;
        // The full-scale sample, bent by the mix's soft limit.
        EXPECT_NEAR(rec[static_cast<size_t>(got)], 28603, 4);
        TearDown();
    }
    SetUp();
}

TEST_F(Device, ALongEffectGoesOnIntoLaterBuffers) {
    Open();
    std::vector<uint8_t> tone(8000, 200);  // one second at 8-bit 200
    dev->CreateSound(tone.data(), 8000, 1, 8, 8000, 1);
    Stream(0);
    Run(*dev, 64);
    dev->PlaySound(0, 10);
    Run(*dev, 2000);
    const std::vector<int16_t> rec = Recording();
    const long first = FirstAbove(rec, 0, 1);
    ASSERT_GE(first, 0);
    long n = 0;
    while (static_cast<size_t>(first + n) < rec.size() && rec[static_cast<size_t>(first + n)] == AtLevel10(18432))
        ++n;
    EXPECT_EQ(n, 22050);
    EXPECT_EQ(FirstAbove(rec, first + n, 1), -1);
}

TEST_F(Device, VolumeZeroMutesTheEffectsOnly) {
    Open();
    const uint32_t id = Impulse();
    dev->SetVolume(0);
    uint32_t v = 0;
    plat::WaveOutGetVolume(0, v);
    EXPECT_EQ(v, 65530u * 0x10001u);  // the level saved at open (10)
    Stream(1000);
    EXPECT_EQ(dev->PlaySound(id, 10), 0u);
    EXPECT_TRUE(dev->m_Voices.empty());
    Run(*dev, 500);
    const std::vector<int16_t> rec = Recording();
    const long start = FrameAt(started);
    // The music at the saved level, once faded in.
    EXPECT_EQ(rec[static_cast<size_t>(start + 22050 * ssWaveOut::kFadeMs / 1000 + 10)], 999);
    EXPECT_EQ(FirstAbove(rec, 0, 1001), -1);                // no effect
}

TEST_F(Device, MusicOffPlaysSilenceWithEffectsMixedIn) {
    Open();
    const uint32_t id = Impulse();
    dev->m_Paused = 1;
    Stream(1000);
    Run(*dev, 64);
    dev->PlaySound(id, 60);
    Run(*dev, 800);
    const std::vector<int16_t> rec = Recording();
    const long hit = FirstAbove(rec, 0, 1);
    EXPECT_NEAR(rec[static_cast<size_t>(hit)], 28603, 4);
    EXPECT_EQ(stream->reads, 0);
}

// With no stream to play, effects still start at their delay (the ring runs
// on silence), however much the device already holds; a stream attached
// later takes the device over and effects keep their delays with it.
TEST_F(Device, WithoutAStreamEffectsStillStartAtTheirDelay) {
    const struct Case {
        uint32_t after;  // ms of messages before the effect is asked for
        uint32_t delay;  // ticks
    } cases[] = {{200, 50}, {200, 500}, {96, 160}, {1000, 30}};
    for (const Case& c : cases) {
        SetUp();
        Open();
        const uint32_t id = Impulse();
        Run(*dev, c.after);
        const uint32_t asked = h->GetTickCount();
        ASSERT_EQ(dev->PlaySound(id, c.delay), 0u);
        Run(*dev, 2600);
        const std::vector<int16_t> rec = Recording();
        EXPECT_EQ(FirstAbove(rec, 0, 1000), FrameAt(asked) + static_cast<long>(c.delay) * 4 * 2205 / 100)
            << "delay " << c.delay << " after " << c.after;
        TearDown();
    }
    SetUp();
    Open();
    const uint32_t id = Impulse();
    // While the program is deactivated nothing plays, not even the silence.
    dev->m_Suspended = 1;
    Run(*dev, 200);
    EXPECT_EQ(dev->m_StreamPlaying, 0);
    dev->m_Suspended = 0;
    Run(*dev, 100);
    EXPECT_EQ(dev->m_StreamPlaying, 1);
    Stream(1000);
    Run(*dev, 200);
    const uint32_t asked = h->GetTickCount();
    ASSERT_EQ(dev->PlaySound(id, 75), 0u);
    Run(*dev, 1000);
    dev->DetachStream(stream.get());
    const std::vector<int16_t> rec = Recording();
    const long music = FirstAbove(rec, 0, AtLevel10(1000));
    EXPECT_GE(music, FrameAt(started));
    EXPECT_LT(music, FrameAt(started) + 3 * static_cast<long>(kBuffer));
    EXPECT_EQ(FirstAbove(rec, 0, 20000), FrameAt(asked) + 300 * 2205 / 100);
}

// Switched off: the music fades out at once, in what the device holds as in
// what was filled.
TEST_F(Device, MusicOffClearsWhatWasFilled) {
    Open();
    Stream(1000);
    Run(*dev, 64);
    const uint32_t off = h->GetTickCount();
    dev->Pause(1);
    Run(*dev, 600);
    const std::vector<int16_t> rec = Recording();
    const long fade = 22050 * ssWaveOut::kFadeMs / 1000;
    EXPECT_EQ(rec[static_cast<size_t>(FrameAt(off) - 1)], AtLevel10(1000));
    EXPECT_LT(rec[static_cast<size_t>(FrameAt(off) + fade / 2)], AtLevel10(600));
    EXPECT_EQ(FirstAbove(rec, FrameAt(off) + fade, 1), -1);
}

// Switched on again: what was filled is read again from the music.
TEST_F(Device, MusicOnAgainRefillsFromTheMusic) {
    Open();
    dev->m_Paused = 1;
    Stream(1000);
    Run(*dev, 64);
    dev->Pause(0);
    Run(*dev, 300);
    const std::vector<int16_t> on = Recording();
    // At 64 ms the device holds buffers 1 and 2 (silent); the music is back
    // from buffer 3 on, coming in over the fade.
    const long back = FrameAt(started) + 3 * static_cast<long>(kBuffer);
    EXPECT_EQ(FirstAbove(on, 0, 1), back + 1);
    EXPECT_EQ(FirstAbove(on, 0, AtLevel10(1000)), back + 22050 * static_cast<long>(ssWaveOut::kFadeMs) / 1000);
}

// Stopping waits for the fade-out of what the device holds (not the
// time-out), zeroes the written counters and drops waiting effects, so an effect asked
// for before a stop never plays after the next start.
TEST_F(Device, StopAndStartClearTheCountersAndTheVoices) {
    Open();
    const uint32_t id = Impulse();
    Stream(0);
    Run(*dev, 200);
    dev->PlaySound(id, 500);
    ASSERT_FALSE(dev->m_Voices.empty());
    const uint32_t before = h->GetTickCount();
    dev->StopStreaming();
    EXPECT_LE(h->GetTickCount() - before, dev->m_StopSleepMs);  // ended with the fade
    EXPECT_EQ(dev->m_Written, 0u);
    EXPECT_EQ(dev->m_BytesWritten, 0u);
    EXPECT_TRUE(dev->m_Voices.empty());
    EXPECT_EQ(dev->m_StreamPlaying, 0);
    dev->StartStreaming();
    Run(*dev, 3000);
    EXPECT_EQ(FirstAbove(Recording(), 0, 1), -1);
}

// A stream of silence in large blocks: hours of play in few buffers.
class LongSilence : public ssSoundStream {
public:
    LongSilence() {
        m_Rate = 22050;
        m_BlockSize = 1 << 16;
    }
    int Read(uint8_t* buffer, uint32_t bytes, uint32_t, uint32_t) override {
        std::memset(buffer, 0, bytes);
        return 0;
    }
};

// After 4 GB of output (13.5 hours) the byte counters wrap: effects asked
// for then still play (they reach a ring buffer the device plays, at once or
// from a later fill), and none is left waiting.
TEST_F(Device, EffectsStillPlayAfterTheCountersWrap) {
    plat::SetWaveOutRecording("");
    Open();
    const uint32_t id = Impulse();
    LongSilence music;
    ASSERT_EQ(dev->AttachStream(&music), 0u);
    ASSERT_EQ(dev->StartStream(&music), 0u);
    // Whether a ring buffer holds the effect's mark (the two in the device
    // and the filled ones); they are cleared again by the test so that each
    // mark counts once.
    const auto marks = [&] {
        int n = 0;
        for (uint32_t b = 0; b < dev->m_Filled + 2; ++b) {
            const uint32_t i = (dev->m_PlayIndex + ssWaveOut::kRingBuffers - 2 + b) % ssWaveOut::kRingBuffers;
            uint8_t* data = dev->m_RingData[i].get();
            for (uint32_t at = 0; at + 2 <= dev->m_BufferBytes; at += 4) {
                int16_t v;
                std::memcpy(&v, data + at, 2);
                if (v > 16000) {
                    ++n;
                    std::memset(data + at, 0, 4);
                }
            }
        }
        return n;
    };
    uint32_t last = dev->m_BytesWritten;
    bool wrapped = false;
    for (int step = 0; step < 40000 && !wrapped; ++step) {
        Run(*dev, 2000, 2000);
        wrapped = dev->m_BytesWritten < last;
        last = dev->m_BytesWritten;
    }
    ASSERT_TRUE(wrapped);
    Run(*dev, 10000, 2000);
    // Soon: into the buffers already written or filled.
    ASSERT_EQ(dev->PlaySound(id, 60), 0u);
    EXPECT_TRUE(dev->m_Voices.empty());
    EXPECT_EQ(marks(), 2);  // the effect's two frames
    // Beyond the filled buffers: it waits, then a later fill mixes it.
    ASSERT_EQ(dev->PlaySound(id, 15000), 0u);
    EXPECT_EQ(dev->m_Voices.size(), 1u);
    int later = 0;
    for (int step = 0; step < 60; ++step) {
        Run(*dev, 2000, 2000);
        later += marks();
    }
    EXPECT_EQ(later, 2);
    EXPECT_TRUE(dev->m_Voices.empty());
    dev->DetachStream(&music);
}

// The music comes in and goes out over a few milliseconds wherever it
// starts or stops: the start of a stream, music off and on, a stop and a
// start again, a stop of the stream. No sample steps further from the one
// before than a 2 ms fade of the music's level would, and each change is
// made (the level is reached, then silence).
TEST_F(Device, MusicFadesInAndOutAtEveryChange) {
    Open();
    constexpr int kLevel = 20000;
    Stream(kLevel);
    Run(*dev, 200);
    dev->Pause(1);
    Run(*dev, 200);
    dev->Pause(0);
    Run(*dev, 400);
    dev->StopStreaming();
    Run(*dev, 200);
    dev->StartStreaming();
    Run(*dev, 200);
    dev->StopStream(stream.get());
    Run(*dev, 100);
    const std::vector<int16_t> rec = Recording();
    const int maxStep = AtLevel10(kLevel) / (22050 * 2 / 1000);
    int changes = 0, steep = 0;
    long firstSteep = -1;
    bool on = false;
    for (size_t i = 1; i < rec.size(); ++i) {
        if (std::abs(rec[i] - rec[i - 1]) > maxStep && steep++ == 0)
            firstSteep = static_cast<long>(i);
        if (!on && rec[i] == AtLevel10(kLevel)) {
            on = true;
            ++changes;
        } else if (on && rec[i] == 0) {
            on = false;
            ++changes;
        }
    }
    EXPECT_EQ(steep, 0) << "the first at sample " << firstSteep;
    EXPECT_EQ(changes, 6);  // three times on, three times off
}

// Effects stopped: one that has begun plays to its end, whole; those that
// have not are never heard, wherever they were waiting (in what the device
// holds, in the buffers filled, or for a later fill), even where one
// overlaps the effect that plays on. The music under them is as it was.
TEST_F(Device, StoppedEffectsThatHaveNotBegunAreNeverHeard) {
    Open();
    const std::vector<uint8_t> tone(800, 192);  // 100 ms of 16384
    dev->CreateSound(tone.data(), 800, 1, 8, 8000, 1);
    Stream(1000);
    Run(*dev, 96);
    const uint32_t asked = h->GetTickCount();
    for (uint32_t delay : {2u, 10u, 50u, 500u})  // 8 ms (begun at the stop), 40, 200, 2000 ms
        ASSERT_EQ(dev->PlaySound(0, delay), 0u);
    Run(*dev, 16, 16);
    dev->StopSounds();
    Run(*dev, 2600);
    dev->DetachStream(stream.get());
    const std::vector<int16_t> rec = Recording();
    const long from = FrameAt(asked), onset = from + 8 * 2205 / 100;
    ASSERT_LT(static_cast<size_t>(from + 2600 * 2205 / 100), rec.size());
    // 16384 over the music: 1000 + 16384 - (4096 x 250 >> 14).
    for (long i = from; i < from + 2600 * 2205 / 100; ++i) {
        const bool effect = i >= onset && i < onset + 2205;
        ASSERT_EQ(rec[static_cast<size_t>(i)], AtLevel10(effect ? 17322 : 1000))
            << "at " << (i - from) * 100 / 2205 << " ms after the effects were asked for";
    }
}

// Two contacts sent ahead of the picture, one 188 ms ahead (20 ms long) and
// one 200 ms ahead (100 ms long), then effects stopped a few milliseconds
// before the second begins, or just after. Each lies in a buffer filled and
// not yet given to the device, some way into it: the stop falls in that
// buffer, after its start and before the contact's. A contact that had begun
// at the stop is heard whole, from its onset; one that had not is never
// heard; the music under them is as it was. Two times of asking place the
// contacts at different points of their buffer.
TEST_F(Device, AContactStoppedJustBeforeItBeginsIsNeverHeard) {
    const std::vector<uint8_t> shortTone(160, 160), longTone(800, 192);  // 8192 and 16384
    // What the device plays, at volume level 10, over the music (1000):
    // the short contact 1000 + 8192 - (2048 x 250 >> 14) = 9161; the long
    // one 1000 + 16384 - (4096 x 250 >> 14) = 17322; both, the long mixed
    // after the short, 9161 + 16384 - (4096 x 2290 >> 14) = 24973, past the
    // soft limit's knee: 24576 + 397 x 8190 / (397 + 8190) = 24954.
    const auto want = [](bool shortOn, bool longOn) {
        return AtLevel10(shortOn && longOn ? 24954 : longOn ? 17322 : shortOn ? 9161 : 1000);
    };
    int n = 0;
    for (uint32_t askedAfter : {116u, 136u}) {      // ms into the music
        for (int before : {16, 14, 11, 8, 5, 2, -3}) {  // ms before the long contact's onset
            SCOPED_TRACE(testing::Message() << "asked " << askedAfter << " ms into the music, stopped "
                                            << before << " ms before the second contact's onset");
            if (n++ > 0)
                SetUp();
            Open();
            dev->CreateSound(shortTone.data(), 160, 1, 8, 8000, 1);
            dev->CreateSound(longTone.data(), 800, 1, 8, 8000, 1);
            Stream(1000);
            // The game's pace, a message every 32 ms at most, to the millisecond.
            const auto runFor = [&](uint32_t ms) {
                for (uint32_t step; ms > 0; ms -= step) {
                    step = std::min(ms, 32u);
                    h->AdvanceClock(step);
                    dev->Fill();
                }
            };
            runFor(askedAfter);
            const uint32_t asked = h->GetTickCount();
            ASSERT_EQ(dev->PlaySound(0, 47), 0u);  // 188 ms
            ASSERT_EQ(dev->PlaySound(1, 50), 0u);  // 200 ms
            runFor(static_cast<uint32_t>(200 - before));
            const long stop = FrameAt(h->GetTickCount());
            dev->StopSounds();
            runFor(2600);
            dev->DetachStream(stream.get());
            const std::vector<int16_t> rec = Recording();
            const long from = FrameAt(asked);
            const long shortOnset = from + 188 * 2205 / 100, longOnset = from + 200 * 2205 / 100;
            const bool shortHeard = stop > shortOnset, longHeard = stop > longOnset;
            ASSERT_LT(static_cast<size_t>(from + 2600 * 2205 / 100), rec.size());
            for (long i = from; i < from + 2600 * 2205 / 100; ++i) {
                const bool shortOn = shortHeard && i >= shortOnset && i < shortOnset + 441;
                const bool longOn = longHeard && i >= longOnset && i < longOnset + 2205;
                if (rec[static_cast<size_t>(i)] != want(shortOn, longOn)) {
                    ADD_FAILURE() << "heard " << rec[static_cast<size_t>(i)] << " for " << want(shortOn, longOn)
                                  << " at " << (i - from) * 100 / 2205
                                  << " ms after the contacts were asked for (the first "
                                  << (shortHeard ? "heard" : "not heard") << ", the second "
                                  << (longHeard ? "heard" : "not heard") << ")";
                    break;
                }
            }
            TearDown();
        }
    }
    SetUp();
}

// Effects that overlap are limited once, on the rule's sum: three of 20000
// into silence make 55540, limited to 31052, not the limit of a limited mix
// (30607) — in what the device holds, in the filled buffers, and in buffers
// filled later.
TEST_F(Device, OverlappingEffectsAreLimitedOnce) {
    for (uint32_t delay : {10u, 100u, 400u}) {
        SetUp();
        Open();
        const std::vector<int16_t> tone(2205, 20000);  // 100 ms
        dev->CreateSound(reinterpret_cast<const uint8_t*>(tone.data()), 2205 * 2, 1, 16, 22050, 1);
        Stream(0);
        Run(*dev, 64);
        for (int i = 0; i < 3; ++i)
            dev->PlaySound(0, delay);
        Run(*dev, 2400);
        const std::vector<int16_t> rec = Recording();
        const long at = FirstAbove(rec, 0, 1);
        ASSERT_GE(at, 0) << delay;
        EXPECT_EQ(rec[static_cast<size_t>(at + 1000)], AtLevel10(31052)) << "delay " << delay;
        TearDown();
    }
    SetUp();
}

// An effect written straight to the device reports its end through the same
// callback as the ring's buffers; it must not drive the ring.
TEST_F(Device, AnEffectPlayedDirectlyDoesNotDriveTheRing) {
    Open();
    std::vector<uint8_t> tone(800, 200);  // 100 ms
    dev->CreateSound(tone.data(), 800, 1, 8, 8000, 1);
    dev->PlaySound(0, 0);  // no stream yet: straight to the device
    Stream(0);
    Run(*dev, 1000);
    uint32_t played = 0;
    plat::WaveOutGetPosition(dev->m_Handle, played);
    const uint32_t effectFrames = dev->m_Sounds[0]->bufferLength / 4;
    // The device holds the two ring buffers it was given, never a third.
    EXPECT_LE(dev->m_BytesWritten - (played - effectFrames) * 4, 2 * kBuffer * 4);
}

// Shut-down resets the device before the effects are freed: an effect still
// queued is never read from freed memory (the sanitizer build checks it).
TEST_F(Device, ShutDownResetsBeforeFreeingEffects) {
    Open();
    std::vector<uint8_t> tone(4000, 90);
    dev->CreateSound(tone.data(), 4000, 1, 8, 8000, 1);
    dev->PlaySound(0, 0);
    Stream(0);
    h->AdvanceClock(10);
    dev->DetachStream(stream.get());
    dev.reset();
    SUCCEED();
}

}  // namespace
