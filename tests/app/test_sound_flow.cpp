// Sound in the real program, in-process on the headless platform: silent
// title images, then the menu music (the first room's) from the main menu
// on, at the sound-volume preference; with no sound device the program runs
// the same and silent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/WinMain.h"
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
        std::string error;
        EXPECT_TRUE(b->LoadScript(script, error)) << error;
        plat::Install(std::move(b));
        const int rc = WinMain();
        plat::SetWaveOutRecording("");
        return rc;
    }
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

}  // namespace
