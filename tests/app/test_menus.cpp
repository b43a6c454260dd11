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
#include "tests/app/HeadlessRun.h"

namespace {

class Menus : public HeadlessRun {
protected:
    void SetUp() override {
        HeadlessRun::SetUp();
        ASSERT_TRUE(HaveData()) << "no program folder at " CQX_TEST_DATA;
    }
};

TEST_F(Menus, WelcomePagesThenMainMenuAfterTheTitlesAndQuitEnds) {
    plat::HeadlessBackend& backend = Use("wait 6500\npress 3\npress 9\npress up\npress enter\nwait 5000\n");
    EXPECT_EQ(WinMain(), 0);
    // The menu was painted (a picture after the two titles) ...
    EXPECT_GE(backend.Presents().size(), 4u);
    // ... and Quit ended the run long before the script's last wait.
    EXPECT_LT(backend.GetTickCount(), 9000u);
}

// The main menu left alone for four seconds draws the same picture on its
// ticks: it is presented once, not again on every tick.
TEST_F(Menus, AnIdleMenuPresentsItsPictureOnce) {
    // Past the welcome pages to the main menu, then nothing for 4 s.
    plat::HeadlessBackend& backend = Use("wait 6500\npress 3\npress 9\nwait 1000\nwait 4000\n");
    EXPECT_EQ(WinMain(), 0);
    int idle = 0;
    for (const uint32_t at : backend.PresentTimes())
        idle += at > 7600 && at <= 11500;
    EXPECT_EQ(idle, 0) << "an unchanged menu presented again";
    EXPECT_GE(backend.PresentCount(), 3) << "the titles and the menu";
}

}  // namespace
