// The sound-effect bank: the thirteen effects the asset builder made load in
// id order and are well formed (they start and end on silence, their
// strengths are matched in loudness as heard, and the softest thuds stand
// above the room music); damaged WAV members are refused and keep the other
// ids in place.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Loudness.h"
#include "MediaTestUtil.h"
#include "base/ArkWriter.h"
#include "platform/WavFormat.h"
#include "base/ssArchive.h"
#include "base/ssString.h"
#include "media/cqSoundBank.h"

using namespace mediatest;

namespace {

// A WAV written byte by byte here, so that the reader is not checked only
// against the builder's writer.
std::vector<uint8_t> HandWav(const std::vector<uint8_t>& samples, uint16_t bits = 8,
                             uint32_t rate = 8000, uint32_t claimed = 0xFFFFFFFFu) {
    const uint32_t n = claimed == 0xFFFFFFFFu ? static_cast<uint32_t>(samples.size()) : claimed;
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                              16, 0, 0, 0, 1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        w.push_back(static_cast<uint8_t>(rate >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        w.push_back(static_cast<uint8_t>((rate * bits / 8) >> (8 * i)));
    w.insert(w.end(), {static_cast<uint8_t>(bits / 8), 0, static_cast<uint8_t>(bits), 0, 'd', 'a', 't', 'a'});
    for (int i = 0; i < 4; ++i)
        w.push_back(static_cast<uint8_t>(n >> (8 * i)));
    const uint32_t riff = static_cast<uint32_t>(w.size() - 8 + samples.size());
    for (int i = 0; i < 4; ++i)
        w[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    w.insert(w.end(), samples.begin(), samples.end());
    return w;
}

class Bank : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        dev = std::make_unique<ssWaveOut>();
        dev->Init(0, 0, 0);
        dev->SetVolume(8);
    }
    void TearDown() override {
        dev.reset();
        AudioTest::TearDown();
    }
    std::unique_ptr<ssWaveOut> dev;
};

TEST_F(Bank, TheBuiltEffectsLoadInIdOrder) {
    ssArchive ark;
    ark.SetRoot(FromUtf8(CQX_TEST_DATA).c_str(), 0);
    cqSoundBank bank;
    EXPECT_EQ(bank.LoadSounds(dev.get(), &ark, u"res.ark"), 13);
    ASSERT_EQ(dev->SoundCount(), 13u);
    for (int id = 0; id < cqSoundCount; ++id) {
        std::unique_ptr<ssFileStream> s(ark.Open(Widen(cqSoundFiles[id]).c_str(), u"ui", u"res.ark"));
        ASSERT_TRUE(s);
        uint8_t head[44];
        ASSERT_EQ(s->Read(head, 44), 44u);
        const uint32_t n = WavGet32(head + 40);
        const uint32_t frames = static_cast<uint32_t>(22050.0f / 8000.0f * 2.0f * static_cast<float>(n)) * 2 / 4;
        EXPECT_EQ(dev->m_Sounds[static_cast<size_t>(id)]->bufferLength, frames * 4) << cqSoundFiles[id];
    }
    EXPECT_EQ(bank.PlaySound(13, 1), -1);
    EXPECT_EQ(bank.PlaySound(3, 1), 0);
}

// An effect as the device holds it (16-bit stereo at the device's rate,
// converted from the WAV as the game does): its left channel, full scale 1.
std::vector<double> Played(const ssWaveOut& dev, int id) {
    const plat::WaveHeader* h = dev.m_Sounds[static_cast<size_t>(id)].get();
    std::vector<double> x(h->bufferLength / 4);
    for (size_t i = 0; i < x.size(); ++i) {
        int16_t s;
        std::memcpy(&s, h->data + 4 * i, 2);
        x[i] = s / 32768.0;
    }
    return x;
}

// The loudness of an effect as heard: the A-weighted level of its loudest
// 50 ms, in dB of full scale.
double EffectLoudness(const ssWaveOut& dev, int id) {
    return loudness::LoudestDb(loudness::AWeighted(Played(dev, id), dev.m_Rate), dev.m_Rate, 50);
}

// Listening by measurement: every effect is a short 8-bit mono 8000 Hz WAV
// that starts and ends on silence with no offset; as heard (A-weighted), the
// soft, medium and hard strengths of each kind rise in that order, match
// across kinds, and none is louder than a hard contact should be.
TEST_F(Bank, BuiltEffectsStartAndEndOnSilenceAndMatchInLoudness) {
    ssArchive ark;
    ark.SetRoot(FromUtf8(CQX_TEST_DATA).c_str(), 0);
    for (int id = 0; id < cqSoundCount; ++id) {
        SCOPED_TRACE(cqSoundFiles[id]);
        std::unique_ptr<ssFileStream> s(ark.Open(Widen(cqSoundFiles[id]).c_str(), u"ui", u"res.ark"));
        ASSERT_TRUE(s);
        std::vector<uint8_t> f(s->GetSize());
        ASSERT_EQ(s->Read(f.data(), static_cast<uint32_t>(f.size())), f.size());
        const uint8_t* x = nullptr;
        uint32_t n = 0;
        ASSERT_TRUE(cqParseEffectWav(f.data(), f.size(), x, n));
        EXPECT_EQ(f.size(), 44u + n);
        EXPECT_GE(n, 240u);   // 30 ms
        EXPECT_LE(n, 8000u);  // a second
        EXPECT_EQ(x[0], 128);
        EXPECT_EQ(x[n - 1], 128);
        EXPECT_NEAR(x[n - 2], 128, 1);
        double mean = 0;
        int peak = 0;
        for (uint32_t i = 0; i < n; ++i) {
            mean += (x[i] - 128) / 128.0;
            peak = std::max(peak, std::abs(x[i] - 128));
        }
        EXPECT_LT(std::fabs(mean / n), 0.01);
        EXPECT_GT(peak, 16);
        EXPECT_LT(peak, 127);
    }
    cqSoundBank bank;
    ASSERT_EQ(bank.LoadSounds(dev.get(), &ark, u"res.ark"), 13);
    double loud[13] = {};
    for (int id = 0; id < cqSoundCount; ++id) {
        loud[id] = EffectLoudness(*dev, id);
        // A hard contact is firm, not harsh: no effect is louder as heard
        // than -15 dB of full scale.
        EXPECT_LT(loud[id], -15.0) << cqSoundFiles[id];
    }
    for (int kind = 0; kind < 4; ++kind) {
        const int first = 1 + 3 * kind;
        EXPECT_LT(loud[first], loud[first + 1]) << cqSoundFiles[first];
        EXPECT_LT(loud[first + 1], loud[first + 2]) << cqSoundFiles[first];
        for (int level = 0; level < 3; ++level)
            EXPECT_NEAR(loud[first + level], loud[1 + level], 2.5) << cqSoundFiles[first + level];
    }
}

// The softest cushion contact and the softest pocket drop (the soft
// variants, which the game plays for its softest contacts) stand at least
// 6 dB above every room's music as heard: the effect's A-weighted loudest
// 50 ms against the music's A-weighted level over 20 s, both as the
// device mixes them (the effect converted to the device's rate, the music as
// decoded; the device volume scales the two alike).
TEST_F(Bank, SoftestThudsStandAboveTheMusic) {
    ssArchive ark;
    ark.SetRoot(FromUtf8(CQX_TEST_DATA).c_str(), 0);
    cqSoundBank bank;
    ASSERT_EQ(bank.LoadSounds(dev.get(), &ark, u"res.ark"), 13);
    const int softest[2] = {7, 10};  // r_easy.wav, p_easy.wav
    for (const char* room : kRooms) {
        SCOPED_TRACE(room);
        ssOggStream music;
        ASSERT_EQ(OpenRoomMusic(music, ark, room), 0);
        ASSERT_EQ(music.m_Rate, dev->m_Rate);
        const size_t frames = music.m_Rate * 20;
        std::vector<uint8_t> pcm(frames * 4);
        ASSERT_EQ(music.Read(pcm.data(), static_cast<uint32_t>(pcm.size()), dev->m_Rate, 16), 0);
        double power = 0;
        for (int c = 0; c < 2; ++c) {
            std::vector<double> x(frames);
            for (size_t i = 0; i < frames; ++i) {
                int16_t s;
                std::memcpy(&s, &pcm[4 * i + 2 * static_cast<size_t>(c)], 2);
                x[i] = s / 32768.0;
            }
            const std::vector<double> a = loudness::AWeighted(x, music.m_Rate);
            for (double v : a)
                power += v * v / (2.0 * static_cast<double>(frames));
        }
        const double musicDb = loudness::Db(power);
        for (int id : softest)
            EXPECT_GE(EffectLoudness(*dev, id) - musicDb, 6.0)
                << cqSoundFiles[id] << " at " << EffectLoudness(*dev, id) << " dB against "
                << musicDb << " dB";
    }
}

// Damaged members get an empty effect: nothing is read past a member and the
// ids of the others do not move.
TEST_F(Bank, DamagedWavMembersAreRefused) {
    const std::vector<uint8_t> tone = {128, 200, 60, 128};
    std::vector<uint8_t> badMagic = HandWav(tone);
    badMagic[0] = 'X';
    std::vector<uint8_t> noDataTag = HandWav(tone);
    noDataTag[36] = 'x';
    const std::vector<uint8_t> whole = HandWav(tone);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 30);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool ok;
    } cases[] = {
        {"good", HandWav(tone), true},
        {"length past the member", HandWav(tone, 8, 8000, 5), false},
        {"length far past the member", HandWav(tone, 8, 8000, 0xFFFFFFF0u), false},
        {"header cut short", cut, false},
        {"empty", {}, false},
        {"not RIFF", badMagic, false},
        {"no data chunk", noDataTag, false},
        {"16-bit", HandWav(tone, 16), false},
        {"11025 Hz", HandWav(tone, 8, 11025), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = ::testing::TempDir() + std::to_string(getpid()) + "-cqx-bank";
        plat::MakeDirectories(root + "/UI");
        ArkWriter w;
        w.Add("rack.wav", HandWav(tone));
        w.Add("b_med.wav", c.data);
        w.Add("p_hard.wav", HandWav({128, 255, 128}));
        ASSERT_TRUE(w.WriteFile(root + "/UI/res.ark"));
        ssArchive ark;
        ark.SetRoot(FromUtf8(root).c_str(), 0);
        ssWaveOut d;
        d.Init(0, 0, 0);
        cqSoundBank bank;
        EXPECT_EQ(bank.LoadSounds(&d, &ark, u"res.ark"), c.ok ? 3 : 2);
        ASSERT_EQ(d.SoundCount(), 13u);
        EXPECT_EQ(d.m_Sounds[2]->bufferLength != 0, c.ok);
        EXPECT_EQ(d.m_Sounds[0]->bufferLength, 11u * 4);  // 4 x 22050 / 8000
        EXPECT_EQ(d.m_Sounds[12]->bufferLength, 8u * 4);
        std::system(("rm -rf '" + root + "'").c_str());
    }
}

}  // namespace
