// Random input through the menu screens: seeded taps, drags and keys from
// the main menu into every screen this folder builds, and into matches
// under the in-game menu, with the table's side played by the test. Nothing
// may crash, hang or leave a save file the game refuses. CQX_SOAK_EVENTS
// sets the number of events (default 20000).
#include <cstdlib>

#include "app/cqMatchSetup.h"
#include "tests/ui/ScreenTestKit.h"
#include "app/cqDlgGameMenu.h"
#include "app/cqDlgKeyMap.h"
#include "app/cqDlgMainMenu.h"

using namespace uitest;

namespace {

struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

class Soak : public Screens {
protected:
    void PushMainMenu()
    {
        auto* m = new cqDlgMainMenu;
        m->m_App = app.get();
        Open(m);
    }
    // The table's side of a match: a rack of the set-up's game under the
    // in-game menu.
    void StartMatch(Lcg& rng)
    {
        pool.m_GameType = GameCodeOfIndex(app->m_Setup.gameTypeIndex, cqGameNineBall);
        pool.m_PlayMode = static_cast<uint16_t>(rng.Below(3));
        pool.NewRack(pool.m_GameType);
        pool.m_Match.m_Race = static_cast<int16_t>(1 + rng.Below(5));
        pool.m_Match.m_Games[0] = pool.m_Match.m_Games[1] = 0;
        pool.m_Match.m_Player = static_cast<uint8_t>(rng.Below(2));
        pool.m_Match.m_Flags = 0;
        app->m_InMatch = 1;
        OpenGameMenu(rng);
    }
    void OpenGameMenu(Lcg& rng)
    {
        auto* g = new cqDlgGameMenu;
        g->m_App = app.get();
        g->m_Mode = rng.Below(2) ? cqGameMenuQuickPlay : cqGameMenuCareer;
        Open(g);
        app->m_State = cqStateMenus;
    }
};

TEST_F(Soak, SeededRandomInputThroughTheScreens)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    const char* env = std::getenv("CQX_SOAK_EVENTS");
    const long events = env != nullptr ? std::atol(env) : 20000;
    cqCareer* career = app->m_Careers.NewCareer();
    app->m_Career = career;
    Lcg rng{12345};
    PushMainMenu();
    static const uint32_t kKeys[] = {ssKeyEnter, ssKeyLeft, ssKeyUp, ssKeyRight, ssKeyDown, ssKeyAccept, ssKeyBack};
    int matches = 0, screens = 0;
    for (long i = 0; i < events; ++i) {
        const uint32_t r = rng.Below(10);
        if (r < 6) {
            Press(kKeys[rng.Below(7)]);
        } else if (r < 9) {
            Tap(static_cast<int>(rng.Below(display->m_VWidth)), static_cast<int>(rng.Below(display->m_VHeight)));
        } else {
            Down(static_cast<int>(rng.Below(display->m_VWidth)), static_cast<int>(rng.Below(display->m_VHeight)));
            MoveTo(static_cast<int>(rng.Below(display->m_VWidth)), static_cast<int>(rng.Below(display->m_VHeight)));
            Up(static_cast<int>(rng.Below(display->m_VWidth)), static_cast<int>(rng.Below(display->m_VHeight)));
        }
        if (i % 8 == 0) {
            int w = 0, h = 0;
            Paint(w, h);
        }
        // The flow's part.
        if (app->m_State == cqStateAllocate) {
            man->PopAll();
            ++matches;
            StartMatch(rng);
        } else if (app->m_State == cqStateQuit) {
            man->PopAll();
            app->m_State = cqStateMenus;
            PushMainMenu();
        } else if (man->Count() == 0) {
            if (app->m_InMatch && !(pool.m_Match.m_Flags & cqFlagMatchOver) && rng.Below(2)) {
                OpenGameMenu(rng);
            } else {
                app->m_InMatch = 0;
                app->m_State = cqStateMenus;
                PushMainMenu();
            }
        }
        screens = std::max(screens, man->Count());
    }
    EXPECT_GT(matches, 0);
    EXPECT_GE(screens, 2);
    // The preference file, when written, is one the game reads as it stands
    // (a points goal never chosen, 0, is the one value it sets right).
    if (FileExists("cqPref.dat")) {
        cqPrefs read;
        uint32_t tag = 0;
        cqKeyTable keys;
        const cqLoadResult result = LoadPrefs(read, tag, keys, plat::Get().GetDefaultKeys(), cqSaveFolders{docs, ""});
        EXPECT_TRUE(result == cqLoadResult::Loaded || (result == cqLoadResult::Repaired && read.qpPoints == 50));
    }
    if (FileExists("cqQPSave.usr")) {
        std::vector<uint8_t> stream(kGameStreamSize);
        cqMatchSetup setup;
        EXPECT_TRUE(LoadQuickPlayFile(stream.data(), setup, cqSaveFolders{docs, ""}));
    }
}

}  // namespace
