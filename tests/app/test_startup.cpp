// Start-up and shut-down of the real program, in-process on the headless
// platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/WinMain.h"
#include "platform/headless/Headless.h"
#include "tests/app/HeadlessRun.h"

namespace {

class Startup : public HeadlessRun {
protected:
    static double Brightness(const std::vector<uint32_t>& pic) {
        double sum = 0;
        for (uint32_t p : pic)
            sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
        return sum / (3.0 * pic.size());
    }
    std::string dir;
};

TEST_F(Startup, LoadingThenTwoTitleImagesThreeSecondsEach) {
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    for (const char* screen : {"240x320", "320x240", "240x240"}) {
        plat::DeviceProfile profile;
        ASSERT_TRUE(plat::ParseScreen(screen, profile));
        plat::HeadlessBackend& b = Use("wait 2999\nwait 2\nwait 3000\nwait 1000\n", profile);
        ASSERT_EQ(WinMain(), 0) << screen;
        const auto& p = b.Presents();
        ASSERT_GE(p.size(), 3u) << screen;
        // "Loading...": a black screen with white text in its middle.
        const auto& loading = p[0];
        int w = 0, h = 0;
        b.UprightPicture(w, h);
        EXPECT_EQ(w, profile.width > profile.height || profile.width == profile.height
                         ? profile.width
                         : profile.height);
        int white = 0, whiteOutside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t px = loading[y * w + x];
                if ((px & 0xFF) > 0x80) {
                    ++white;
                    const bool middle = std::abs(x - w / 2) < w / 4 && std::abs(y - h / 2) < h / 8;
                    whiteOutside += !middle;
                }
            }
        EXPECT_GT(white, 20) << screen;
        if (std::getenv("CQX_DUMP"))
            plat::WritePng(dir + "/../loading.png", loading.data(), w, h);
        EXPECT_EQ(whiteOutside, 0) << screen;
        // Then the two title images, each a full picture, different.
        EXPECT_GT(Brightness(p[1]), 10.0) << screen;
        EXPECT_GT(Brightness(p[2]), 10.0) << screen;
        EXPECT_NE(p[1], p[2]) << screen;
        // The second image came only after the first had been up 3000 ms;
        // after it (six seconds in) the main menu shows, different from both.
        ASSERT_GE(p.size(), 4u) << screen;
        for (size_t i = 3; i < p.size(); ++i) {
            EXPECT_NE(p[i], p[1]) << screen << " present " << i;
            EXPECT_NE(p[i], p[2]) << screen << " present " << i;
        }
        plat::Uninstall();
    }
}

TEST_F(Startup, MissingBaseFontEndsStartUpWithMinusTwo) {
    // A data folder without the archives.
    plat::MakeDirectories(dir + "/empty");
    setenv("CQX_DATA", (dir + "/empty").c_str(), 1);
    Use("wait 100\n");
    EXPECT_EQ(WinMain(), -2);
    // Nothing was saved: the run never started.
    std::ifstream prefs(dir + "/home/cqPlayers.dat");
    EXPECT_FALSE(prefs.good());
}

}  // namespace
