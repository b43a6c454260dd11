// The dialog manager in the game flow: after the title images the menu
// state shows the welcome pages of the first run over the main menu and
// hands them the keys; the main menu's Quit ends the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/WinMain.h"
#include "platform/headless/Headless.h"

namespace {

bool HaveData() {
    std::ifstream f(std::string(CQX_TEST_DATA) + "/UI/res.ark");
    return f.good();
}

TEST(Menus, WelcomePagesThenMainMenuAfterTheTitlesAndQuitEnds) {
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    char tmpl[] = "/tmp/cqxmenusXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    setenv("CQX_HOME", (dir + "/home").c_str(), 1);
    setenv("CQX_DATA", CQX_TEST_DATA, 1);
    auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
    std::string error;
    ASSERT_TRUE(b->LoadScript("wait 6500\npress 3\npress 9\npress up\npress enter\nwait 5000\n", error)) << error;
    b->KeepPresents(true);
    plat::HeadlessBackend& backend = *b;
    plat::Install(std::move(b));
    EXPECT_EQ(WinMain(), 0);
    // The menu was painted (a picture after the two titles) ...
    EXPECT_GE(backend.Presents().size(), 4u);
    // ... and Quit ended the run long before the script's last wait.
    EXPECT_LT(backend.GetTickCount(), 9000u);
    plat::Uninstall();
    unsetenv("CQX_HOME");
    unsetenv("CQX_DATA");
    std::system(("rm -rf " + dir).c_str());
}

// The main menu left alone for four seconds draws the same picture on its
// ticks: it is presented once, not again on every tick.
TEST(Menus, AnIdleMenuPresentsItsPictureOnce) {
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    char tmpl[] = "/tmp/cqxmenusXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    setenv("CQX_HOME", (dir + "/home").c_str(), 1);
    setenv("CQX_DATA", CQX_TEST_DATA, 1);
    auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
    std::string error;
    // Past the welcome pages to the main menu, then nothing for 4 s.
    ASSERT_TRUE(b->LoadScript("wait 6500\npress 3\npress 9\nwait 1000\nwait 4000\n", error)) << error;
    plat::HeadlessBackend& backend = *b;
    plat::Install(std::move(b));
    EXPECT_EQ(WinMain(), 0);
    int idle = 0;
    for (const uint32_t at : backend.PresentTimes())
        idle += at > 7600 && at <= 11500;
    EXPECT_EQ(idle, 0) << "an unchanged menu presented again";
    EXPECT_GE(backend.PresentCount(), 3) << "the titles and the menu";
    plat::Uninstall();
    unsetenv("CQX_HOME");
    unsetenv("CQX_DATA");
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
