// A save that fails in the real program is said on the screen as well as
// on standard error: a box over the menus names what could not be saved
// and that what was saved before is kept, once; the game goes on as before
// and the run ends with the status of a failed save. A save that fails in a
// match is said at the menus after it, never over the table or the in-game
// menu; the box comes up only over a whole screen, which is whole again
// once it is closed, and never takes a key pressed before it came.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SavedGame.h"
#include "app/cqSave.h"
#include "pool/cqPool.h"
#include "pool/cqReferee.h"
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

class FailedSave : public ShotRun {
protected:
    // The documents folder a run starts from is kept in `start`; each run
    // begins from a copy of it, with the preferences' save made to fail
    // (a folder where their temporary file goes) or not.
    void KeepStart() { std::system(("rm -rf " + dir + "/start && cp -r " + Home() + " " + dir + "/start").c_str()); }
    int RunFromStart(const std::string& script, bool prefsFail)
    {
        std::system(("rm -rf " + Home() + " && cp -r " + dir + "/start " + Home()).c_str());
        if (prefsFail)
            fs::create_directories(Home() + "/" + std::string(kPrefFileName) + ".tmp/in-the-way");
        return Run(script);
    }
    // The pictures a script shot (each `shot P-NAME`), by NAME, for a run
    // with the fault (P "f") and one without it (P "r"): a run of the same
    // script is the same headless, so they differ only by the box.
    std::string Same(const std::string& name) { return SameOrNot(name, true); }
    std::string Differ(const std::string& name) { return SameOrNot(name, false); }
    std::string SameOrNot(const std::string& name, bool same)
    {
        const std::vector<uint32_t> f = Shot("f-" + name + ".png"), r = Shot("r-" + name + ".png");
        if (f.size() != r.size() || f.empty())
            return name + ": no picture";
        if ((f == r) == same)
            return "";
        size_t n = 0;
        for (size_t i = 0; i < f.size(); ++i)
            n += f[i] != r[i];
        return name + (same ? ": " + std::to_string(n) + " pixels differ from the run without the fault"
                            : ": the same as without the fault");
    }
};

// A key as a player presses it: held a tenth of a second, then a pause.
std::string Key(const char* key)
{
    return std::string("down ") + key + "\nwait 100\nup " + key + "\nwait 400\n";
}

// The script's pictures named with the run's prefix.
std::string Prefixed(std::string script, const std::string& prefix)
{
    for (size_t at = 0; (at = script.find("shot ", at)) != std::string::npos; at += 5)
        script.insert(at + 5, prefix + "-");
    return script;
}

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

// The settings cannot be saved at Rack Em of a Quick Play match (Practice
// Alone, 9-Ball). At a player's pace: the break, the in-game menu opened
// and closed, its Settings opened and cancelled, and a shot aimed, all as
// in a run where the save does not fail: nothing over the table, the menu
// or the settings. Quit Match goes back to Quick Play, where the box comes
// up; after its OK the screen is as without the fault and 9 goes back to
// the main menu.
TEST_F(FailedSave, SettingsLostInAMatchAreSaidAtTheMenusAfterIt)
{
    ASSERT_EQ(Run("wait 6500\npress 3\npress 9\nwait 300\nquit\n"), 0) << Read("out.txt");
    KeepStart();
    const std::string script =
        "wait 6500\n" + Key("down") + Key("enter") + "wait 300\n" + Key("3") +
        "wait 9000\ndown backspace\nwait 700\nup backspace\nwait 6000\nshot table.png\n" + Key("escape") +
        "shot menu.png\n" + Key("escape") + "shot back.png\n" + Key("escape") + Key("down") + Key("down") +
        Key("down") + Key("down") + Key("enter") + "shot settings.png\n" + Key("9") + "shot cancelled.png\n" +
        Key("left") + Key("left") + "wait 500\nshot aimed.png\n" + Key("escape") + Key("up") +
        "shot quit.png\n" + Key("enter") + "wait 1000\nshot box.png\n";
    const std::string after = "shot ok.png\n" + Key("9") + "shot next.png\nquit\n";
    ASSERT_EQ(RunFromStart(Prefixed(script + after, "r"), false), 0) << Read("out.txt");
    ASSERT_EQ(RunFromStart(Prefixed(script + Key("enter") + after, "f"), true), 3) << Read("out.txt");
    EXPECT_NE(Read("out.txt").find("cqx: cqPref.dat could not be saved in " + Home()), std::string::npos)
        << Read("out.txt");
    for (const char* name : {"table", "menu", "back", "settings", "cancelled", "aimed", "quit", "ok", "next"})
        EXPECT_EQ(Same(name), "");
    EXPECT_EQ(Differ("box"), "") << "no box at the menus";
    Golden("f-box.png", "settings-not-saved-quick-play");
}

// The same in a career: the settings cannot be saved as its held match is
// resumed; the match quit from the in-game menu, its result comes over the
// main menu in a box of its own. The box of the failed save waits for the
// whole screen under that box, and nothing is left of it once it is
// closed; the next key acts.
TEST_F(FailedSave, SettingsLostInACareerMatchAreSaidOnceItsResultIsClosed)
{
    ASSERT_TRUE(SaveHeldNineBallCareer(Home()));
    ASSERT_EQ(Run("wait 6500\npress 3\npress 9\nwait 300\nquit\n"), 0) << Read("out.txt");
    KeepStart();
    const std::string script = "wait 6500\n" + Key("enter") + "tap 100 95\nwait 300\n" + Key("3") +
                               "wait 6000\nshot table.png\n" + Key("escape") + "shot menu.png\n" + Key("up") +
                               Key("enter") + "wait 3000\nshot result.png\n" + Key("enter") + "wait 300\nshot box.png\n";
    const std::string after = "shot ok.png\n" + Key("down") + "shot next.png\nquit\n";
    ASSERT_EQ(RunFromStart(Prefixed(script + after, "r"), false), 0) << Read("out.txt");
    ASSERT_EQ(RunFromStart(Prefixed(script + Key("enter") + after, "f"), true), 3) << Read("out.txt");
    EXPECT_NE(Read("out.txt").find("cqx: cqPref.dat could not be saved in " + Home()), std::string::npos)
        << Read("out.txt");
    for (const char* name : {"table", "menu", "result", "ok", "next"})
        EXPECT_EQ(Same(name), "");
    EXPECT_EQ(Differ("box"), "") << "no box at the main menu";
}

}  // namespace
