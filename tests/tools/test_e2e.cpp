// End-to-end runs of the real program, headless, by stylus and by keys
// alone: the first start with its welcome pages, a career created with a
// nickname typed on the on-screen keyboard, kept across a restart and
// deleted; every setting changed, saved and still set after a restart; help
// and credits paged through; the message boxes the menus show; the career
// chosen after a new career or a delete; the keys after a tap on an icon's
// word; digits typed into a nickname; the list's keys after No to a delete. Each run is checked by its exit code, by the save files read back
// through the game's own readers, and by pictures compared with reviewed
// goldens (tests/fixtures/ui/e2e-*.png; CQX_GOLDEN_UPDATE=1 rewrites them).
#include <cstring>
#include <string>
#include <vector>

#include "ShotRun.h"
#include "SavedGame.h"
#include "app/cqDlgCareerSelect.h"

namespace {

class EndToEnd : public ShotRun {
protected:
    // Runs a script of tests/fixtures/scripts; each run must end normally.
    void RunFixture(const std::string& name, const std::string& extraEnv = "")
    {
        std::ifstream in(std::string(CQX_TEST_FIXTURES) + "/scripts/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        ASSERT_FALSE(ss.str().empty()) << name;
        std::system(("rm -f " + dir + "/*.png").c_str());
        const int code = Run(ss.str(), extraEnv);
        // CQX_E2E_KEEP=1 keeps each run's folder, to look at its pictures.
        if (std::getenv("CQX_E2E_KEEP") != nullptr)
            std::system(("mkdir -p /tmp/cqx-e2e/" + name + " && cp -r " + dir + "/. /tmp/cqx-e2e/" + name).c_str());
        ASSERT_EQ(code, 0) << name << ":\n" << Read("out.txt");
    }
    // Each shot a different picture from the one before.
    void ExpectEachDiffers(const std::vector<std::string>& shots)
    {
        for (size_t i = 1; i < shots.size(); ++i)
            EXPECT_NE(Shot(shots[i - 1]), Shot(shots[i])) << shots[i - 1] << " and " << shots[i];
    }
    SavedGame Saves() { return ReadSavedGame(dir + "/home"); }
    // Writes careers through the game's own writer before a run.
    void WriteCareers(const cqCareerList& careers)
    {
        std::system(("mkdir -p " + dir + "/home").c_str());
        ASSERT_TRUE(SaveCareers(careers, cqSaveFolders{dir + "/home", ""}));
    }
};

// The career checks shared by the stylus and the keys runs.
void ExpectOneCareer(const SavedGame& g, const char* nickname, int game, int level)
{
    ASSERT_EQ(g.careersResult, cqLoadResult::Loaded);
    ASSERT_EQ(g.careers.count, 1u);
    const cqCareer& c = g.careers.slots[0];
    EXPECT_STREQ(c.nickname, nickname);
    EXPECT_EQ(c.gameTypeIndex, game);
    EXPECT_EQ(c.difficulty, level);
    EXPECT_EQ(c.money, cqCareerStartMoney[level]);
    EXPECT_EQ(c.matchesPlayed, 0);
    EXPECT_EQ(c.roomReached, 0);
}

TEST_F(EndToEnd, CareerByStylusTypedKeptAcrossARestartAndDeleted)
{
    RunFixture("e2e-career-new-stylus.txt");
    ExpectEachDiffers({"w1.png", "w2.png", "main.png", "keyboard.png", "typed.png", "new.png", "select.png"});
    Golden("w1.png", "welcome-1");
    Golden("typed.png", "nickname-typed");
    Golden("new.png", "career-new-stylus");
    SavedGame g = Saves();
    EXPECT_EQ(g.prefsResult, cqLoadResult::Loaded);
    EXPECT_EQ(g.prefs.showWelcome, 0);
    // The keyboard capitalises each word; the stored nickname is folded.
    ExpectOneCareer(g, "ace kid", 2, kDifficultyMedium);

    // Restarted: straight to the main menu, the career still there; Delete
    // with nothing chosen keeps it.
    RunFixture("e2e-career-delete-stylus.txt");
    Golden("kept.png", "career-kept");
    EXPECT_EQ(Shot("kept.png"), Shot("select.png"));
    g = Saves();
    ExpectOneCareer(g, "ace kid", 2, kDifficultyMedium);

    RunFixture("e2e-career-delete-chosen-stylus.txt");
    Golden("select.png", "career-none");
    g = Saves();
    EXPECT_EQ(g.careersResult, cqLoadResult::Loaded);
    EXPECT_EQ(g.careers.count, 0u);
}

TEST_F(EndToEnd, CareerByKeysAloneTypedKeptAcrossARestartAndDeleted)
{
    RunFixture("e2e-career-new-keys.txt");
    Golden("new.png", "career-new-keys");
    ExpectOneCareer(Saves(), "ace", 3, kDifficultyHard);

    RunFixture("e2e-career-delete-keys.txt");
    // Deleting with no career chosen went back to a list still holding it.
    EXPECT_EQ(Shot("kept.png"), Shot("select.png"));
    EXPECT_NE(Shot("chosen.png"), Shot("deleted.png"));
    const SavedGame g = Saves();
    EXPECT_EQ(g.careersResult, cqLoadResult::Loaded);
    EXPECT_EQ(g.careers.count, 0u);
}

// Careers of these nicknames, each with a match played (Start opens the map).
cqCareerList PlayedCareers(std::initializer_list<const char*> nicknames)
{
    cqCareerList list;
    for (const char* nick : nicknames) {
        cqCareer* c = list.NewCareer();
        std::snprintf(c->nickname, sizeof c->nickname, "%s", nick);
        c->gameTypeIndex = 2;
        c->matchesPlayed = 1;
    }
    return list;
}

std::vector<std::string> Nicknames(const cqCareerList& list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count && i < kMaxCareers; ++i)
        out.emplace_back(list.slots[i].nickname);
    return out;
}

// The career a run left current: its nickname, or "" for none.
std::string CurrentCareer(const SavedGame& g)
{
    return g.prefs.careerIndex < g.careers.count ? g.careers.slots[g.prefs.careerIndex].nickname : "";
}

TEST_F(EndToEnd, DeletingACareerAboveTheOnePlayedAsksFirstAndKeepsThatOneChosen)
{
    WriteCareers(PlayedCareers({"ann", "bob", "cy", "dee"}));
    RunFixture("e2e-career-delete-asks.txt");
    Golden("box-delete.png", "box-delete-career");
    // Escape answered No: the list as it was, ann still chosen.
    EXPECT_EQ(Shot("kept.png"), Shot("chosen.png"));
    ExpectEachDiffers({"chosen.png", "box-delete.png", "kept.png", "select.png", "map-after.png"});
    const SavedGame g = Saves();
    EXPECT_EQ(Nicknames(g.careers), (std::vector<std::string>{"bob", "cy", "dee"}));
    EXPECT_EQ(CurrentCareer(g), "cy") << "Start after the delete played cy";
}

TEST_F(EndToEnd, ANewCareerIsTheOneStartPlaysAndANicknameInUseIsRefused)
{
    WriteCareers(PlayedCareers({"ann", "bob"}));
    RunFixture("e2e-career-new-chosen.txt");
    Golden("box-taken.png", "box-nickname-taken");
    ExpectEachDiffers({"box-taken.png", "new.png", "select.png"});
    const SavedGame g = Saves();
    EXPECT_EQ(Nicknames(g.careers), (std::vector<std::string>{"ann", "bob", "cy"}));
    EXPECT_EQ(CurrentCareer(g), "cy");
}

// Typed on the computer's keys, 9 and 3 are digits of the nickname: they
// neither leave the keyboard (throwing the text away) nor accept it.
TEST_F(EndToEnd, NicknameDigitsTypedOnTheComputerKeysAreKept)
{
    RunFixture("e2e-nickname-digits.txt");
    ExpectEachDiffers({"typed-ab9.png", "new-ab9.png", "new-ab3.png", "select.png"});
    const SavedGame g = Saves();
    ASSERT_EQ(g.careersResult, cqLoadResult::Loaded);
    EXPECT_EQ(Nicknames(g.careers), (std::vector<std::string>{"ab9", "ab3"}));
}

// No to "Delete Career" after Enter in the list: the list holds the keys
// again, so the arrows and the first Enter work it.
TEST_F(EndToEnd, AfterNoToDeleteCareerTheArrowsAndEnterWorkTheList)
{
    WriteCareers(PlayedCareers({"ann", "bob", "cy"}));
    RunFixture("e2e-career-delete-no-keys.txt");
    ExpectEachDiffers({"box-ann.png", "kept.png", "box-bob.png", "select.png"});
    EXPECT_EQ(Nicknames(Saves().careers), (std::vector<std::string>{"ann", "cy"}));
}

TEST_F(EndToEnd, AfterTheWordBesideAnIconTheKeysGoOnFromTheIcon)
{
    RunFixture("e2e-icon-word-keys.txt");
    Golden("after-ok.png", "icon-word-focus");
    // Enter brought the box again; Up moved the focus on.
    EXPECT_NE(Shot("after-ok.png"), Shot("box-again.png"));
    EXPECT_EQ(Shot("after-ok.png"), Shot("closed.png"));
    EXPECT_NE(Shot("closed.png"), Shot("up.png"));
}

// Quick Play of a game other than Straight has no points goal: the one
// remembered stays, and the preferences load as written at the next start.
TEST_F(EndToEnd, QuickPlaySetUpIsRememberedInPreferencesThatLoadAsWritten)
{
    RunFixture("e2e-quick-play-rack.txt");
    const SavedGame g = Saves();
    EXPECT_EQ(g.prefsResult, cqLoadResult::Loaded);
    EXPECT_EQ(g.prefs.qpPoints, 50);
    EXPECT_EQ(g.prefs.qpGameType, 2);
    EXPECT_EQ(g.prefs.qpRace, 5);
    EXPECT_EQ(g.prefs.qpKind, 0);
}

// The settings as the first run left them.
struct SettingsWant {
    int volume, music, roomGraphics, userView, adversaryView, rotate180, render, stroke;
};

void ExpectSettings(const SavedGame& g, const SettingsWant& w)
{
    EXPECT_EQ(g.prefsResult, cqLoadResult::Loaded);
    EXPECT_EQ(g.prefs.soundVolume, w.volume);
    EXPECT_EQ(g.prefs.musicOn, w.music);
    EXPECT_EQ(g.prefs.roomGraphics, w.roomGraphics);
    EXPECT_EQ(g.prefs.userView, w.userView);
    EXPECT_EQ(g.prefs.adversaryView, w.adversaryView);
    EXPECT_EQ(g.prefs.rotate180, w.rotate180);
    EXPECT_EQ(g.prefs.RenderMethod(), static_cast<uint32_t>(w.render));
    EXPECT_EQ(g.prefs.strokeSensitivity, w.stroke);
}

TEST_F(EndToEnd, EverySettingChangedByStylusSavedAndStillSetAfterARestart)
{
    RunFixture("e2e-settings-stylus.txt");
    ExpectEachDiffers({"before.png", "changed.png", "box-render.png", "box-orientation.png", "main.png"});
    Golden("changed.png", "settings-changed");
    // Both boxes, the render method's above the orientation's.
    Golden("box-render.png", "box-render-mode");
    Golden("box-orientation.png", "box-orientation");
    // From 8, On, Enable, Last Distance, Downtable, Right Hand, GAPI, 5.
    const SettingsWant want = {7, 0, 0, 1, 0, 1, kRenderGDI, 6};
    ExpectSettings(Saves(), want);

    RunFixture("e2e-settings-kept.txt");
    Golden("kept.png", "settings-kept");
    ExpectSettings(Saves(), want);
}

TEST_F(EndToEnd, EverySettingChangedByKeysSavedAndStillSetAfterARestart)
{
    RunFixture("e2e-settings-keys.txt");
    ExpectEachDiffers({"changed.png", "box-render.png", "box-orientation.png", "main.png"});
    SettingsWant want = {10, 0, 0, 1, 0, 1, kRenderRAW, 6};
    ExpectSettings(Saves(), want);

    // This platform has no raw frame buffer: the display opens by GDI and
    // that is what the next start stores and shows.
    RunFixture("e2e-settings-kept.txt");
    want.render = kRenderGDI;
    ExpectSettings(Saves(), want);
    Golden("kept.png", "settings-kept-keys");
}

// Help and credits paged through: every page its own picture, and the
// same pages whether reached by stylus or by keys.
class HelpAndCredits : public EndToEnd {
protected:
    void Check()
    {
        ExpectEachDiffers({"help.png", "controls.png", "rules-0.png", "rules-1.png", "rules-2.png", "rules-3.png",
                           "rules-4.png", "rules-5.png", "quick-play.png", "career.png"});
        EXPECT_NE(Shot("credits.png"), Shot("main.png"));
        Golden("controls.png", "help-controls");
        Golden("rules-5.png", "help-rules-straight");
        Golden("quick-play.png", "help-quick-play");
        Golden("career.png", "help-career");
        Golden("credits.png", "credits");
    }
};

TEST_F(HelpAndCredits, PagedThroughByStylus)
{
    RunFixture("e2e-help-credits-stylus.txt");
    Check();
    // The credits' back icon went back to the main menu.
    EXPECT_NE(Shot("end.png"), Shot("credits.png"));
}

TEST_F(HelpAndCredits, PagedThroughByKeysAlone)
{
    RunFixture("e2e-help-credits-keys.txt");
    Check();
}

// Careers for the boxes: sixteen, each with a match played and no money.
cqCareerList BrokeCareers()
{
    cqCareerList list;
    for (uint32_t i = 0; i < kMaxCareers; ++i) {
        cqCareer* c = list.NewCareer();
        std::snprintf(c->nickname, sizeof c->nickname, "player %u", i + 1);
        c->gameTypeIndex = 2;
        c->matchesPlayed = 1;
        c->money = 0;
    }
    return list;
}

TEST_F(EndToEnd, MessageBoxesOfAFirstStart)
{
    RunFixture("e2e-boxes-first-start.txt");
    Golden("box-no-career-delete.png", "box-no-career");
    Golden("box-empty-nickname.png", "box-empty-nickname");
    Golden("box-room-locked.png", "box-room-locked");
    // Each OK went back to the screen under the box.
    ExpectEachDiffers({"box-no-career-start.png", "box-no-career-delete.png", "select.png"});
    ExpectEachDiffers({"box-empty-nickname.png", "new.png"});
    ExpectEachDiffers({"quick-play.png", "box-room-locked.png", "quick-play-after.png"});
    // Nothing was made of it: no career, no match set up.
    const SavedGame g = Saves();
    EXPECT_EQ(g.careers.count, 0u);
    EXPECT_FALSE(g.quickPlayFile);
    EXPECT_EQ(g.prefs.qpRoom, 0);
}

TEST_F(EndToEnd, MessageBoxesOfTheCareerScreens)
{
    WriteCareers(BrokeCareers());
    RunFixture("e2e-boxes-careers.txt");
    Golden("box-too-many.png", "box-too-many-careers");
    Golden("box-wallet.png", "box-wallet");
    ExpectEachDiffers({"select.png", "box-too-many.png", "map.png", "opponents.png", "box-wallet.png"});
    // The sixteen careers are as they were: no seventeenth, no match.
    const SavedGame g = Saves();
    EXPECT_EQ(g.careersResult, cqLoadResult::Loaded);
    ASSERT_EQ(g.careers.count, kMaxCareers);
    for (const cqCareer& c : g.careers.slots) {
        EXPECT_EQ(c.money, 0);
        EXPECT_EQ(c.matchesPlayed, 1);
        EXPECT_EQ(c.matchOnHold, 0);
    }
}

}  // namespace

