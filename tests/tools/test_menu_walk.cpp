// The real program walked through its menus by a script: title images,
// welcome pages, main menu, settings changed and saved, help and credits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the program on a script of tests/fixtures/scripts in a new folder;
// returns the folder.
std::string Walk(const char* script)
{
    char tmpl[] = "/tmp/cqxwalkXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return "";
    const std::string dir = tmpl;
    const std::string cmd = "cd " + dir + " && CQX_PLATFORM=headless CQX_HOME=" + dir +
                            "/home CQX_DATA=" CQX_TEST_DATA " CQX_SCRIPT=" CQX_TEST_FIXTURES "/scripts/" +
                            script + " " CQX_PROGRAM " > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir + "/out.txt");
    return dir;
}

TEST(MenuWalk, SettingsChangedOnTheScreenAreSavedAndEveryShotIsTaken)
{
    const std::string dir = Walk("menu-walk.txt");
    ASSERT_FALSE(dir.empty());
    for (const char* shot : {"01-welcome-menu.png", "04-settings.png", "07-help.png", "08-rules.png",
                             "09-credits.png", "10-main-menu.png"})
        EXPECT_GT(ReadFile(dir + "/" + shot).size(), 1000u) << shot;
    // Each page is its own picture.
    EXPECT_TRUE(ReadFile(dir + "/01-welcome-menu.png") != ReadFile(dir + "/02-welcome-game.png"));
    EXPECT_TRUE(ReadFile(dir + "/04-settings.png") != ReadFile(dir + "/05-settings-changed.png"));
    // Room Graphics (byte 15) went from "Enable" to "Disable"; the welcome
    // pages (byte 17) are not shown again.
    const std::string prefs = ReadFile(dir + "/home/cqPref.dat");
    ASSERT_EQ(prefs.size(), 140u);
    EXPECT_EQ(prefs[15], 0);
    EXPECT_EQ(prefs[17], 0);
    std::system(("rm -rf " + dir).c_str());
}

TEST(MenuWalk, ByKeysAloneToSettingsHelpCreditsAndQuit)
{
    const std::string dir = Walk("menu-walk-keys.txt");
    ASSERT_FALSE(dir.empty());
    for (const char* shot : {"k1-settings.png", "k2-rules.png", "k3-credits.png"})
        EXPECT_GT(ReadFile(dir + "/" + shot).size(), 1000u) << shot;
    // Quit ended the program before the last shot.
    EXPECT_EQ(ReadFile(dir + "/k4-never.png"), "");
    // Background Music (byte 9) is off.
    const std::string prefs = ReadFile(dir + "/home/cqPref.dat");
    ASSERT_EQ(prefs.size(), 140u);
    EXPECT_EQ(prefs[9], 0);
    std::system(("rm -rf " + dir).c_str());
}

TEST(MenuWalk, QuickPlaySetUpByKeysIsRememberedInThePreferences)
{
    const std::string dir = Walk("quick-play-setup.txt");
    ASSERT_FALSE(dir.empty());
    for (const char* shot : {"q1-player.png", "q2-opponent.png", "q3-location.png", "q4-game.png", "q5-goal.png"})
        EXPECT_GT(ReadFile(dir + "/" + shot).size(), 1000u) << shot;
    // From the first start's choices (9-Ball, a race to 5): opponent kind 1
    // (a roster opponent), game type 3 (10-Ball), race 7.
    const std::string prefs = ReadFile(dir + "/home/cqPref.dat");
    ASSERT_EQ(prefs.size(), 140u);
    EXPECT_EQ(prefs[7], 1);
    EXPECT_EQ(prefs[6], 3);
    EXPECT_EQ(prefs[5], 7);
    EXPECT_EQ(static_cast<uint8_t>(prefs[2]), 128);
    EXPECT_LT(static_cast<uint8_t>(prefs[3]), 117);
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
