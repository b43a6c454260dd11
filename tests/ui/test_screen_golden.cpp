// Golden pictures of the menu screens, each worked into a typical state,
// on the default screen profile (and a few on the large one), compared with
// reviewed pictures in tests/fixtures/ui (see CheckGolden).
#include "app/cqMatchSetup.h"
#include "tests/ui/ScreenTestKit.h"
#include "app/cqDlgCredits.h"
#include "app/cqDlgGameMenu.h"
#include "app/cqDlgHelp.h"
#include "app/cqDlgKeyMap.h"
#include "app/cqDlgMainMenu.h"
#include "app/cqDlgQuickPlay.h"
#include "app/cqDlgSettings.h"
#include "app/cqDlgWelcome.h"

using namespace uitest;

namespace {

// Paints each menu screen after working it into a set state, then compares the picture by name
// with a stored golden picture through CheckGolden. Check wraps Paint and CheckGolden, and Only
// empties the dialog manager before opening a screen so each picture shows a single screen. Both
// tests skip when HaveData reports no data folder. Preferences are set before any screen opens, so
// the choices shown are fixed.
class ScreenGolden : public Screens {
protected:
    void Check(const std::string& name)
    {
        int w = 0, h = 0;
        // Paint fills w and h with the size of the returned pixels, which CheckGolden needs
        // alongside them.
        const std::vector<uint32_t> pic = Paint(w, h);
        CheckGolden(pic, w, h, name);
    }
    // The screen alone on the stack.
    template <class T>
    T* Only(T* screen)
    {
        man->PopAll();
        return Open(screen);
    }
};

}  // namespace

TEST_F(ScreenGolden, EveryScreenOnTheDefaultProfile)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    app->m_Prefs.qpKind = cqOpponentComputer;
    app->m_Prefs.qpPlayer2 = 4;
    app->m_Prefs.qpGameType = cqIndexNineBall;
    app->m_Prefs.qpRace = 5;
    app->m_Prefs.roomsUnlocked = 2;
    app->m_Prefs.SetRenderMethod(kRenderGAPI);

    auto* menu = new cqDlgMainMenu;
    menu->m_App = app.get();
    Only(menu);
    // Moves focus off the first item so the picture shows a focus highlight.
    Press(ssKeyDown);
    Check("screen-main-menu-240x320");

    Only(new cqDlgWelcomeMenu);
    Check("screen-welcome-menu-240x320");
    Only(new cqDlgWelcomeGame);
    Check("screen-welcome-game-240x320");

    auto* qp = new cqDlgQuickPlay;
    qp->m_App = app.get();
    Only(qp);
    Check("screen-quick-play-player-240x320");
    // Each Down moves to the next row, and each row gets its own picture.
    Press(ssKeyDown);
    Check("screen-quick-play-location-240x320");
    Press(ssKeyDown);
    Check("screen-quick-play-game-240x320");

    auto* settings = new cqDlgSettings;
    settings->m_Main = app.get();
    Only(settings);
    Check("screen-settings-240x320");

    auto* help = new cqDlgHelp;
    help->m_App = app.get();
    Only(help);
    Check("screen-help-240x320");
    Only(new cqDlgHelpControls);
    Check("screen-help-controls-240x320");
    Only(new cqDlgHelpRules);
    // Pages 0 to 5 are pictured before each Right, so the last Right happens after the final
    // picture.
    for (int i = 0; i < 6; ++i) {
        Check("screen-help-rules-" + std::to_string(i) + "-240x320");
        Press(ssKeyRight);
    }
    Only(new cqDlgHelpQuickPlay);
    Check("screen-help-quick-play-240x320");
    Only(new cqDlgHelpCareer);
    Check("screen-help-career-240x320");
    Only(new cqDlgCredits);
    Check("screen-credits-240x320");

    // Default keys first, then two slots overridden so the picture shows changed entries.
    SetDefaultKeys(app->m_KeyTable, plat::Get().GetDefaultKeys());
    app->m_KeyTable.keys[0] = '1';
    app->m_KeyTable.keys[12] = '5';
    auto* keys = new cqDlgKeyMap;
    keys->m_Main = app.get();
    Only(keys);
    Check("screen-key-map-240x320");
    auto* keyHelp = new cqDlgKeyMapHelp;
    keyHelp->m_Main = app.get();
    Only(keyHelp);
    Check("screen-key-map-help-240x320");

    // The in-game menu over a backdrop, and a message box.
    pool.m_PlayMode = cqPlayComputer;
    pool.m_Match.m_Player = 0;
    auto* backdrop = new ssDialog;
    backdrop->Create(display.get(), nullptr, Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 1, 0);
    backdrop->SetImageByName(u"Tarrowick.tga", u"UI", u"res.ark");
    // The backdrop alone is painted once, its picture unused, before the game menu is opened over
    // it.
    man->PopAll();
    man->PushDialog(backdrop, 0);
    int w = 0, h = 0;
    Paint(w, h);
    auto* g = new cqDlgGameMenu;
    g->m_App = app.get();
    g->m_Mode = cqGameMenuQuickPlay;
    Open(g);
    Check("screen-game-menu-240x320");
}

TEST_F(ScreenGolden, MainMenuQuickPlayAndSettingsOnTheLargeProfile)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The manager is dropped before reopening on the large profile.
    man.reset();
    Ui::Open("480x640");
    app->m_Prefs.qpKind = cqOpponentTwoPlayers;
    auto* menu = new cqDlgMainMenu;
    menu->m_App = app.get();
    Open(menu);
    Check("screen-main-menu-480x640");
    auto* qp = new cqDlgQuickPlay;
    qp->m_App = app.get();
    // Quick Play opens over the main menu without emptying the stack; settings follows a PopAll.
    Open(qp);
    Check("screen-quick-play-480x640");
    man->PopAll();
    auto* settings = new cqDlgSettings;
    settings->m_Main = app.get();
    Open(settings);
    Check("screen-settings-480x640");
}
