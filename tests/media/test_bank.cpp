// The sound-effect bank: the thirteen effects the asset builder made load in
// id order and are well formed (they start and end on silence and their
// strengths are matched in level); damaged WAV members are refused and keep
// the other ids in place.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

// Listening by measurement: every effect is a short 8-bit mono 8000 Hz WAV
// that starts and ends on silence with no offset, and the loudest 20 ms of
// the soft, medium and hard strengths of each kind rise in that order and
// match across kinds.
TEST(BuiltEffects, StartAndEndOnSilenceAndMatchInLevel) {
    ssArchive ark;
    ark.SetRoot(FromUtf8(CQX_TEST_DATA).c_str(), 0);
    double loud[13] = {};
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
        double mean = 0, best = 0, sum = 0;
        int peak = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const double v = (x[i] - 128) / 128.0;
            mean += v;
            peak = std::max(peak, std::abs(x[i] - 128));
            sum += v * v;
            if (i >= 160)
                sum -= ((x[i - 160] - 128) / 128.0) * ((x[i - 160] - 128) / 128.0);
            best = std::max(best, sum);
        }
        EXPECT_LT(std::fabs(mean / n), 0.01);
        EXPECT_GT(peak, 16);
        EXPECT_LT(peak, 127);
        loud[id] = std::sqrt(best / 160);
    }
    for (int kind = 0; kind < 4; ++kind) {
        const int first = 1 + 3 * kind;
        EXPECT_LT(loud[first], loud[first + 1]) << cqSoundFiles[first];
        EXPECT_LT(loud[first + 1], loud[first + 2]) << cqSoundFiles[first];
        for (int level = 0; level < 3; ++level)
            EXPECT_NEAR(loud[first + level], loud[1 + level], 0.25 * loud[1 + level]) << cqSoundFiles[first + level];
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
