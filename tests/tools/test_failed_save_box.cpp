// A save that fails in the real program is said on the screen as well as
// on standard error: a box over the menus names what could not be saved
// and that what was saved before is kept, once; the game goes on as before
// and the run ends with the status of a failed save.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/cqSave.h"
#include "tests/tools/ShotRun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// From the main menu (no welcome pages after the first start) into the
// settings, Room Graphics changed one way or the other, and Save.
std::string ChangeTheSettings(const char* way)
{
    return std::string("tap 150 139\nwait 300\npress down\npress down\npress ") + way + "\npress 3\nwait 300\n";
}

class FailedSave : public ShotRun {};

TEST_F(FailedSave, SettingsThatCannotBeSavedAreSaidInABoxOnce)
{
    // The first start writes the preferences, and the settings saved show
    // the main menu as it is after a save; then a folder where their
    // temporary file goes makes every later save of them fail (for root
    // too).
    ASSERT_EQ(Run("wait 6500\npress 3\npress 9\nwait 300\n" + ChangeTheSettings("left") + "shot saved.png\n"), 0)
        << Read("out.txt");
    const std::vector<uint32_t> saved = Shot("saved.png");
    const std::string prefs = ReadAll(Home() + "/" + kPrefFileName);
    ASSERT_EQ(prefs.size(), kPrefFileSize);
    fs::create_directories(Home() + "/" + std::string(kPrefFileName) + ".tmp/in-the-way");

    EXPECT_EQ(Run("wait 6500\nshot menu.png\n" + ChangeTheSettings("left") +
                  "shot box.png\npress 3\nwait 300\nshot closed.png\n" + ChangeTheSettings("right") +
                  "shot again.png\n"),
              3)
        << Read("out.txt");
    const std::string out = Read("out.txt");
    const std::string said = "cqx: cqPref.dat could not be saved in " + Home();
    const size_t first = out.find(said);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(said, first + 1), std::string::npos) << "the second save did not fail: " << out;

    // The box over the main menu the settings went back to.
    Golden("box.png", "settings-not-saved");
    const std::vector<uint32_t> menu = Shot("menu.png");
    EXPECT_TRUE(Shot("box.png") != menu) << "nothing said on the screen";
    // Closed, the menu is as after a save; the second failure is not said
    // again.
    EXPECT_TRUE(Shot("closed.png") == saved) << "the box did not close back to the menu";
    EXPECT_TRUE(Shot("again.png") == saved) << "the same failure was said on the screen again";
    EXPECT_EQ(ReadAll(Home() + "/" + kPrefFileName), prefs) << "the preferences saved before were lost";
}

}  // namespace
