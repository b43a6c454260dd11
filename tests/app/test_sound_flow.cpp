// Sound in the real program, in-process on the headless platform: silent
// title images, then the menu music (the first room's) from the main menu
// on, at the sound-volume preference; with no sound device the program runs
// the same and silent. Music comes in and goes out over a few milliseconds,
// and quitting from a match does not start the menu music again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/WinMain.h"
#include "../media/MediaTestUtil.h"
#include "platform/headless/Headless.h"

namespace {

class SoundFlow : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cqxsoundXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("CQX_HOME", (dir + "/home").c_str(), 1);
        setenv("CQX_DATA", CQX_TEST_DATA, 1);
        plat::SetWaveOutRecording(dir + "/out.wav");
    }
    void TearDown() override {
        plat::SetWaveOutRecording("");
        plat::SetHeadlessWaveOutDevices(-1);
        plat::WaveOutSetVolume(0, 0xFFFFFFFFu);
        plat::Uninstall();
        unsetenv("CQX_HOME");
        unsetenv("CQX_DATA");
        std::system(("rm -rf " + dir).c_str());
    }
    int Run(const std::string& script) {
        auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        plat::HeadlessBackend* backend = b.get();
        std::string error;
        EXPECT_TRUE(b->LoadScript(script, error)) << error;
        b->KeepPresents(true);
        plat::Install(std::move(b));
        const int rc = WinMain();
        plat::SetWaveOutRecording("");
        lastPresent = backend->PresentTimes().empty() ? 0 : backend->PresentTimes().back();
        return rc;
    }
    // The left channel of the recording.
    std::vector<int16_t> Left() { return mediatest::ReadRecording(dir + "/out.wav"); }
    uint32_t lastPresent = 0;
    // RMS of the left channel, second by second.
    std::vector<double> Loudness() {
        std::ifstream in(dir + "/out.wav", std::ios::binary);
        std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> out;
        for (size_t at = 44; at + 22050 * 4 <= f.size(); at += 22050 * 4) {
            double sum = 0;
            for (size_t i = 0; i < 22050; ++i) {
                const double s = static_cast<int16_t>(f[at + i * 4] | f[at + i * 4 + 1] << 8);
                sum += s * s;
            }
            out.push_back(std::sqrt(sum / 22050));
        }
        return out;
    }
    std::string dir;
};

TEST_F(SoundFlow, TheMenuMusicStartsAfterTheTitles) {
    ASSERT_EQ(Run("wait 10000\n"), 0);
    const std::vector<double> rms = Loudness();
    ASSERT_GE(rms.size(), 9u);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(rms[static_cast<size_t>(s)], 0.0) << "second " << s;
    for (size_t s = 7; s < rms.size(); ++s)
        EXPECT_GT(rms[s], 1000.0) << "second " << s;
    // Shut-down gave the device back its volume.
    uint32_t v = 0;
    plat::WaveOutGetVolume(0, v);
    EXPECT_EQ(v & 0xFFFF, 65530u);
}

TEST_F(SoundFlow, WithoutASoundDeviceTheGameRunsSilent) {
    plat::SetHeadlessWaveOutDevices(0);
    EXPECT_EQ(Run("wait 10000\npress enter\nwait 500\n"), 0);
    EXPECT_TRUE(Loudness().empty());
}

// The menu music starts after the titles and stops at the end of the run:
// its first and last millisecond stay far below its level (a fade of a few
// milliseconds), where a cut would jump to the music's level in one sample.
TEST_F(SoundFlow, TheMenuMusicFadesInAndOut) {
    ASSERT_EQ(Run("wait 8000\n"), 0);
    const std::vector<int16_t> left = Left();
    long first = -1, last = -1;
    int peak = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] == 0)
            continue;
        if (first < 0)
            first = static_cast<long>(i);
        last = static_cast<long>(i);
        peak = std::max(peak, std::abs(static_cast<int>(left[i])));
    }
    ASSERT_GE(first, 0) << "no music";
    EXPECT_GT(peak, 4000);
    constexpr long kMs = 22;
    for (long i = 0; i < kMs; ++i) {
        EXPECT_LT(std::abs(static_cast<int>(left[static_cast<size_t>(first + i)])), peak / 4) << "start + " << i;
        EXPECT_LT(std::abs(static_cast<int>(left[static_cast<size_t>(last - i)])), peak / 4) << "end - " << i;
    }
}

// Quitting from a match: the room's music fades out and nothing follows it
// (no menu music started again only to be stopped).
TEST_F(SoundFlow, QuittingFromAMatchStartsNoMenuMusic) {
    setenv("CQX_QUICKMATCH", "9-ball:practice", 1);
    const int rc = Run("wait 9000\n");
    unsetenv("CQX_QUICKMATCH");
    ASSERT_EQ(rc, 0);
    const std::vector<int16_t> left = Left();
    long last = -1;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0)
            last = static_cast<long>(i);
    ASSERT_GT(last, 0);
    // The run ends within a frame of the last picture; the music within a
    // fade and a stop's wait after that.
    EXPECT_LT(last * 1000.0 / 22050.0, lastPresent + 32.0 + 5.0 + 10.0);
    // The last sound heard is the room's music going on to its fade, not a
    // piece of music started after a silence.
    long from = last, zeros = 0;
    while (from > 0 && zeros < 44) {
        --from;
        zeros = left[static_cast<size_t>(from)] == 0 ? zeros + 1 : 0;
    }
    EXPECT_GT(last - from, 22050) << "a last sound of " << (last - from) * 1000 / 22050 << " ms";
}

}  // namespace
