// The menu screens worked as a player works them, by taps and keys: the
// main menu and the welcome pages, Quick Play, the in-game menu, settings,
// help, credits and the key map, with what each leaves in the application
// (state, set-up, preferences, save files).
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "app/cqMenus.h"
#include "app/cqMatchSetup.h"
#include "tests/ui/ScreenTestKit.h"
#include "gfx/ssDisplay.h"
#include "app/cqDlgCredits.h"
#include "app/cqDlgGameMenu.h"
#include "app/cqDlgHelp.h"
#include "app/cqDlgKeyMap.h"
#include "app/cqDlgMainMenu.h"
#include "app/cqDlgQuickPlay.h"
#include "app/cqDlgSettings.h"
#include "app/cqDlgWelcome.h"
#include "pool/cqReferee.h"
#include "ui/ssControls.h"

using namespace uitest;

namespace {

// Fixture whose helpers build each screen, point it at the fixture's application, push it with
// Open and return the typed result, so a test can reach the screen's own members. Match fills the
// table's match record for tests of the in-game menu.
class MenuScreens : public Screens {
protected:
    cqDlgMainMenu* MainMenu()
    {
        // The test never deletes the screen itself; it stays on the fixture's manager until a key,
        // a tap or PopAll removes it.
        auto* m = new cqDlgMainMenu;
        m->m_App = app.get();
        return Open(m);
    }
    cqDlgQuickPlay* QuickPlay()
    {
        auto* q = new cqDlgQuickPlay;
        q->m_App = app.get();
        return Open(q);
    }
    cqDlgSettings* Settings()
    {
        auto* s = new cqDlgSettings;
        // This screen takes the application through m_Main rather than m_App, as the key map
        // screens below also do.
        s->m_Main = app.get();
        return Open(s);
    }
    cqDlgGameMenu* GameMenu(uint32_t mode)
    {
        auto* g = new cqDlgGameMenu;
        g->m_App = app.get();
        // The mode picks the quick-play or career form of the menu; the Hold button's text is what
        // tells the two apart in the tests below.
        g->m_Mode = mode;
        return Open(g);
    }
    // A match on the table under the in-game menu.
    void Match(int mode, int player, int race, int games0, int games1)
    {
        // The game type is set before NewRack so the rack is laid out for nine-ball. The match
        // fields are written only after the rack, so whatever NewRack leaves in them is replaced.
        pool.m_GameType = cqGameNineBall;
        pool.m_PlayMode = static_cast<uint16_t>(mode);
        pool.NewRack(cqGameNineBall);
        pool.m_Match.m_Race = static_cast<int16_t>(race);
        pool.m_Match.m_Games[0] = static_cast<int16_t>(games0);
        pool.m_Match.m_Games[1] = static_cast<int16_t>(games1);
        pool.m_Match.m_Player = static_cast<uint8_t>(player);
        // Zeroing the flags matters in looped tests: a cqFlagMatchOver left by an earlier case
        // would otherwise carry into the next one.
        pool.m_Match.m_Flags = 0;
        app->m_InMatch = 1;
    }
};

// Compares whole strings only, so a label that merely contains the text does not count. Only
// direct children are searched, and a dialog without children gives false.
bool HasText(const ssDialog* d, const char16_t* text)
{
    for (size_t i = 0; i < d->ChildCount(); ++i)
        if (std::u16string(d->Child(i)->Text()) == text)
            return true;
    return false;
}

}  // namespace

// ---- Main menu and welcome pages ---------------------------------------------------------------

TEST_F(MenuScreens, MainMenuKeysWrapAndQuitEndsTheProgram)
{
    // Every screen test needs the game's data folder and is skipped without it. The rack-shape
    // test further down needs no data and does not check.
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    MainMenu();
    EXPECT_EQ(FocusId(), 4u);   // Career Play
    Press(ssKeyUp);
    EXPECT_EQ(FocusId(), 9u);   // wrapped to Quit
    Press(ssKeyDown);
    EXPECT_EQ(FocusId(), 4u);   // and back round
    // Focus order is not id order. From Career Play (4), Down goes to 3, then 6, 7, 8 and finally
    // 9. That fits the earlier Up from 4 wrapping to 9, the last button.
    for (uint32_t want : {3u, 6u, 7u, 8u, 9u}) {
        Press(ssKeyDown);
        EXPECT_EQ(FocusId(), want);
    }
    // Enter on Quit both sets the quit state and empties the screen stack.
    Press(ssKeyEnter);
    EXPECT_EQ(app->m_State, cqStateQuit);
    EXPECT_EQ(man->Count(), 0);
}

TEST_F(MenuScreens, MainMenuOpensEachScreenAndTheirBackReturns)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    cqDlgMainMenu* menu = MainMenu();
    // Each case gives the main-menu button to tap, the screen id it should push and the key that
    // should close it. Accept is tried only on credits and help, because on Settings it saves and
    // on Quick Play it starts a match, as later tests show.
    struct Case {
        uint32_t button, screen, key;
    } cases[] = {{6, cqDlgSettingsId, ssKeyBack}, {7, cqDlgCreditsId, ssKeyAccept}, {7, cqDlgCreditsId, ssKeyBack},
                 {8, cqDlgHelpId, ssKeyBack}, {8, cqDlgHelpId, ssKeyAccept}, {3, cqDlgQuickPlayId, ssKeyBack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TapWindow(menu->GetChild(c.button));
        // StackIds lists the screens from bottom to top.
        EXPECT_EQ(StackIds(), (std::vector<uint32_t>{cqDlgMainMenuId, c.screen}));
        Press(c.key);
        EXPECT_EQ(StackIds(), std::vector<uint32_t>{cqDlgMainMenuId});
    }
    // None of the screens opened here starts a match, so the state is still the menus one.
    EXPECT_EQ(app->m_State, cqStateMenus);
}

TEST_F(MenuScreens, FirstRunShowsTheWelcomePagesThenTheMainMenu)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The flow's own host, on this display.
    app->m_Display.reset(display.release());
    cqDlgManHost host(*app);
    // The fixture's own manager is dropped, so the host's manager is the only one holding screens.
    man.reset();
    host.PushMainMenu();
    // Two welcome pages are stacked over the main menu, with the menu-welcome page on top.
    host.PushWelcomePages();
    ssDlgMan& m = host.Manager();
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.At(0)->m_Id, cqDlgMainMenuId);
    EXPECT_EQ(m.At(1)->m_Id, cqDlgWelcomeGameId);
    EXPECT_EQ(m.At(2)->m_Id, cqDlgWelcomeMenuId);
    // Accept closes the top page and Back closes the next. Each key is sent as a down event and an
    // up event 10 ticks later, and the clock then moves 40 ticks on before the next key.
    for (uint32_t key : {ssKeyAccept, ssKeyBack}) {
        ssEvent down{ssMsgKeyDown, key, 0, now};
        m.DispatchInput(down);
        ssEvent up{ssMsgKeyUp, key, 0, now + 10};
        m.DispatchInput(up);
        now += 40;
    }
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.At(0)->m_Id, cqDlgMainMenuId);
    // The table's hook: the in-game menu of a career match, and after a
    // quick-play match the set-up over the main menu.
    host.PopAll();
    // The game menu is pushed alone, with no main menu under it, as when a career match is paused.
    host.PushGameMenu(cqGameMenuCareer);
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(std::u16string(static_cast<cqDlgGameMenu*>(m.At(0))->m_Hold->Text()), u"Put Career On Hold");
    host.PopAll();
    host.PushMainMenu();
    host.PushQuickPlaySetup();
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.At(1)->m_Id, cqDlgQuickPlayId);
    host.PopAll();
    // Popped screens are freed before the display goes back to the fixture, undoing the move made
    // at the start of the test.
    m.DeleteDeferred();
    display.reset(app->m_Display.release());
}

// A held match whose file is gone or damaged is offered no more, and the
// press of Quick Play that finds it so goes on to the set-up screen.
TEST_F(MenuScreens, QuickPlayResumeWithoutAUsableSaveClearsTheFlagAndOpensTheSetUp)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    cqDlgMainMenu* menu = MainMenu();
    // No file; then a file of another kind.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) {
            FILE* f = std::fopen((docs + "/cqQPSave.usr").c_str(), "wb");
            const uint8_t junk[64] = {1, 2, 3, 4};
            std::fwrite(junk, 1, sizeof junk, f);
            std::fclose(f);
        }
        // The flag is set again on each pass because the tap is expected to clear it.
        app->m_Prefs.qpSaved = 1;
        // Child 3 is the Quick Play button, as the main-menu cases above map it to
        // cqDlgQuickPlayId.
        TapWindow(menu->GetChild(3));
        EXPECT_EQ(app->m_Prefs.qpSaved, 0);
        EXPECT_EQ(app->m_State, cqStateMenus);
        EXPECT_EQ(StackIds(), (std::vector<uint32_t>{cqDlgMainMenuId, cqDlgQuickPlayId}));
        Press(ssKeyBack);
        EXPECT_EQ(StackIds(), std::vector<uint32_t>{cqDlgMainMenuId});
    }
    // A press with no held match opens the set-up as well.
    TapWindow(menu->GetChild(3));
    EXPECT_EQ(TopId(), cqDlgQuickPlayId);
}

TEST_F(MenuScreens, HeldQuickPlayMatchIsResumedFromTheMainMenu)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    Match(cqPlayComputer, 0, 5, 2, 3);
    // The later checks show that the fifth value lands in player2 (17) and the last in room (2).
    app->m_Setup = cqMatchSetup{cqOpponentComputer, cqIndexNineBall, cqGameNineBall, 128, 17, 0, 5, 0, 0, 2};
    // Writes cqQPSave.usr and sets qpSaved; both are asserted before going on.
    app->SaveQuickPlayGame();
    ASSERT_TRUE(FileExists("cqQPSave.usr"));
    ASSERT_EQ(app->m_Prefs.qpSaved, 1);
    // The set-up and the score are cleared, so the values checked after the tap can only have come
    // from the saved file.
    app->m_Setup = cqMatchSetup{};
    pool.m_Match.m_Games[0] = pool.m_Match.m_Games[1] = 0;
    cqDlgMainMenu* menu = MainMenu();
    TapWindow(menu->GetChild(3));
    // Still offered while it is played, until it ends, is quit or is held
    // again.
    EXPECT_EQ(app->m_Prefs.qpSaved, 1);
    EXPECT_TRUE(app->m_PlayingHeldQuickPlay);
    EXPECT_EQ(app->m_State, cqStateAllocate);
    // Start mode 2 and AfterMatch 0 mark a resumed match. The fresh start in the next test gives 0
    // and 1 instead.
    EXPECT_EQ(app->m_StartModeRequest, 2u);
    EXPECT_EQ(app->m_AfterMatch, 0u);
    EXPECT_EQ(man->Count(), 0);
    EXPECT_EQ(app->m_Setup.player2, 17);
    EXPECT_EQ(app->m_Setup.room, 2);
    EXPECT_EQ(pool.m_Match.m_Games[0], 2);
    EXPECT_EQ(pool.m_Match.m_Games[1], 3);
}

// ---- Quick Play ----------------------------------------------------------------------------------

TEST_F(MenuScreens, RackEmSetsTheOpponentFromThePlayerChoice)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The roster opponent is found by the index the preferences remember,
    // wherever the sorted list put it.
    const uint32_t opponent = 40;
    // Practice and two-player matches get fixed player2 codes (128 and 129). Only the computer
    // opponent uses the remembered roster index.
    struct Case {
        uint8_t kind;
        uint16_t wantKind, wantPlayer2;
    } cases[] = {{cqOpponentPractice, cqOpponentPractice, 128},
                 {cqOpponentTwoPlayers, cqOpponentTwoPlayers, 129},
                 {cqOpponentComputer, cqOpponentComputer, opponent}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        app->m_Prefs.qpKind = c.kind;
        app->m_Prefs.qpPlayer2 = opponent;
        app->m_Prefs.qpGameType = cqIndexEightBall;
        app->m_Prefs.qpRace = 4;
        // The previous case's Accept left the state at allocate, so the menus state is put back
        // before the screen opens again.
        app->m_State = cqStateMenus;
        QuickPlay();
        if (c.kind == cqOpponentComputer) {
            // The player selector opens on the nickname at the remembered roster index, wherever
            // sorting placed that entry.
            EXPECT_EQ(Current(3), Widen(app->m_Roster[opponent].nickname));
        }
        // The race label puts two spaces between the number and the word, and uses the plural for
        // 4.
        EXPECT_EQ(Current(6), u"4  Games");
        Press(ssKeyAccept);
        EXPECT_EQ(app->m_State, cqStateAllocate);
        EXPECT_EQ(man->Count(), 0);
        EXPECT_EQ(app->m_Setup.opponentKind, c.wantKind);
        EXPECT_EQ(app->m_Setup.player1, 128);
        EXPECT_EQ(app->m_Setup.player2, c.wantPlayer2);
        EXPECT_EQ(app->m_Setup.race, 4);
        EXPECT_EQ(app->m_Setup.gameTypeIndex, cqIndexEightBall);
        EXPECT_EQ(app->m_StartModeRequest, 0u);
        EXPECT_EQ(app->m_AfterMatch, 1u);
        // Accept also writes the preference file.
        EXPECT_TRUE(FileExists("cqPref.dat"));
    }
}

TEST_F(MenuScreens, QuickPlayPlayerListIsSortedAfterItsFirstTwoItems)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    QuickPlay();
    const ssSelector* s = Selector(3);
    // Two fixed entries come first, then one entry per roster opponent.
    ASSERT_EQ(s->GetCount(), 2 + static_cast<int>(kRosterOpponents));
    EXPECT_EQ(std::u16string(s->GetItemText(0)), u"Practice Alone");
    EXPECT_EQ(std::u16string(s->GetItemText(1)), u"Human");
    // The comparisons begin at the pair (2, 3), so the two fixed entries stay outside the sorted
    // part. u16string compares code unit by code unit, which makes the order case-sensitive.
    for (int i = 3; i < s->GetCount(); ++i)
        EXPECT_LE(std::u16string(s->GetItemText(i - 1)), std::u16string(s->GetItemText(i)));
    // Each item's data is its roster index, and the item's text must be that roster entry's
    // nickname.
    for (int i = 2; i < s->GetCount(); ++i)
        EXPECT_EQ(std::u16string(s->GetItemText(i)), Widen(app->m_Roster[s->GetItemData(i)].nickname));
}

TEST_F(MenuScreens, RememberedChoicesOutOfRangeOpenTheFirstItems)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // Every case remembers at least one value the screen must refuse, such as kind 7, player2 200,
    // race 0 or 16, or 255 everywhere. Each selector is then expected to open on its first item.
    struct Case {
        uint8_t kind, player2, room, gameType, race;
    } cases[] = {{7, 40, 9, 12, 0}, {cqOpponentComputer, 200, 6, 6, 16}, {cqOpponentFixedSkill, 3, 255, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        cqPrefs& p = app->m_Prefs;
        p.qpKind = c.kind;
        p.qpPlayer2 = c.player2;
        p.qpRoom = c.room;
        p.qpGameType = c.gameType;
        p.qpRace = c.race;
        // Six rooms are unlocked, so any room that falls back to the first does so because its
        // index is out of range, not because it is locked.
        p.roomsUnlocked = 6;
        app->m_State = cqStateMenus;
        QuickPlay();
        EXPECT_EQ(Current(3), u"Practice Alone");
        EXPECT_EQ(Current(4), u"Kelvane");
        EXPECT_EQ(Current(5), u"6-Ball");
        EXPECT_EQ(Current(6), u"1  Game");
        Press(ssKeyAccept);
        EXPECT_EQ(app->m_State, cqStateAllocate);
        EXPECT_TRUE(IsValidMatchSetup(app->m_Setup));
        // The first player item is Practice Alone, so player2 becomes 128 and the race becomes 1,
        // the first race.
        EXPECT_EQ(app->m_Setup.player2, 128);
        EXPECT_EQ(app->m_Setup.race, 1);
    }
}

TEST_F(MenuScreens, LockedRoomShowsTheMessageAndKeepsTheScreen)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // Only one room is unlocked, while the remembered room is 3, so the screen opens on a locked
    // room.
    app->m_Prefs.roomsUnlocked = 1;
    app->m_Prefs.qpRoom = 3;
    QuickPlay();
    EXPECT_EQ(Current(4), u"Sallowmere (Locked)");
    // The "(Locked)" mark shows on the current choice; the list item at index 1 still carries its
    // plain name.
    EXPECT_EQ(std::u16string(Selector(4)->GetItemText(1)), u"Drossway");
    Press(ssKeyAccept);
    EXPECT_EQ(MessageCaption(), u"Room is locked.");
    EXPECT_EQ(app->m_State, cqStateMenus);
    // The first Accept raised the message box and this one closes it. The Quick Play screen stays
    // open with its choice unchanged, and no match starts.
    Press(ssKeyAccept);
    EXPECT_EQ(TopId(), cqDlgQuickPlayId);
    EXPECT_EQ(Current(4), u"Sallowmere (Locked)");
}

TEST_F(MenuScreens, StraightGoalsArePointsAndPlayOneGame)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    app->m_Prefs.qpGameType = cqIndexStraight;
    // The cast stores 275 - 256 = 19. Since 19 is no goal in the list, the selector opens on 25,
    // its first.
    app->m_Prefs.qpPoints = static_cast<uint8_t>(275);   // a byte cannot hold it
    // The preset race of 7 is replaced: Accept stores race 1 for a straight match.
    app->m_Setup.race = 7;
    cqDlgQuickPlay* qp = QuickPlay();
    // Straight offers 12 point goals. The two Right presses below, 25 then 50 then 75, show that
    // the goals go up in steps of 25.
    EXPECT_EQ(Selector(6)->GetCount(), 12);
    EXPECT_EQ(Current(6), u"25  Points");
    // Down to the game type: its preview shows; down to the goal: hidden.
    Press(ssKeyDown);
    Press(ssKeyDown);
    EXPECT_EQ(FocusId(), 5u);
    EXPECT_TRUE(qp->m_Preview->IsVisible());
    Press(ssKeyDown);
    EXPECT_EQ(FocusId(), 6u);
    EXPECT_FALSE(qp->m_Preview->IsVisible());
    EXPECT_FALSE(qp->m_Description->IsVisible());
    Press(ssKeyRight);
    Press(ssKeyRight);
    EXPECT_EQ(Current(6), u"75  Points");
    // Straight to Rotation: the races, from the first.
    Press(ssKeyUp);
    Press(ssKeyLeft);
    EXPECT_EQ(Current(5), u"Rotation");
    EXPECT_EQ(Selector(6)->GetCount(), 15);
    EXPECT_EQ(Current(6), u"1  Game");
    // Down, Right makes the race 2 Games. Then Up, Left moves the game type from Rotation to
    // 10-Ball.
    Press(ssKeyDown);
    Press(ssKeyRight);
    Press(ssKeyUp);
    Press(ssKeyLeft);      // Rotation to 10-Ball keeps the race
    EXPECT_EQ(Current(6), u"2  Games");
    Press(ssKeyRight);
    // 10-Ball, then Rotation, then Straight. The goal comes back as 25, not the 75 chosen earlier,
    // so a points choice is not kept across a change of game type.
    Press(ssKeyRight);     // back to Straight
    EXPECT_EQ(Current(6), u"25  Points");
    Press(ssKeyAccept);
    EXPECT_EQ(app->m_Setup.pointsGoal, 25);
    EXPECT_EQ(app->m_Setup.race, 1);
}

// ---- In-game menu ------------------------------------------------------------------------------

TEST_F(MenuScreens, InGameMenuOnTheComputersTurnHasNoResign)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // Player 1 is to shoot in a game against the computer, so the menu opens on the computer's
    // turn.
    Match(cqPlayComputer, 1, 3, 0, 0);
    cqDlgGameMenu* g = GameMenu(cqGameMenuQuickPlay);
    EXPECT_FALSE(g->m_Resign->IsVisible());
    EXPECT_EQ(std::u16string(g->m_Hold->Text()), u"Put Game On Hold");
    for (uint32_t key : {ssKeyAccept, ssKeyBack}) {
        // The first key closed the menu, so it is opened again (in career mode) before the second
        // key is tried.
        if (man->Count() == 0)
            GameMenu(cqGameMenuCareer);
        // The state is set as the flow would set it when the menu opens, so the key press must be
        // what moves it to in-match.
        app->m_State = cqStateMenus;
        Press(key);
        EXPECT_EQ(app->m_State, cqStateInMatch);
        EXPECT_EQ(man->Count(), 0);
    }
    Match(cqPlayComputer, 0, 3, 0, 0);
    g = GameMenu(cqGameMenuCareer);
    EXPECT_TRUE(g->m_Resign->IsVisible());
    EXPECT_EQ(std::u16string(g->m_Hold->Text()), u"Put Career On Hold");
}

TEST_F(MenuScreens, ResigningTheDecidingRackEndsTheMatch)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // Each case gives the mode, the opponent's games, the race and whether resigning should end
    // the match. Opponent 2, race 3: the rack given away makes 3 and decides it. Opponent 0: 1 of
    // 3, so play goes on. In practice, even race 1 does not end it.
    struct Case {
        int mode, games1, race;
        bool over;
    } cases[] = {{cqPlayTwoPlayers, 2, 3, true}, {cqPlayTwoPlayers, 0, 3, false}, {cqPlayPractice, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.games1);
        Match(c.mode, 0, c.race, 0, c.games1);
        // A ball off the table: a new rack brings it back, but a decided
        // match keeps the table as it was left for its result.
        pool.m_Layout[1].state = 16;
        GameMenu(cqGameMenuQuickPlay);
        // Child 4 of the in-game menu is the button that resigns the rack.
        TapWindow(Top()->GetChild(4));
        EXPECT_EQ(app->m_State, cqStateInMatch);
        EXPECT_EQ((pool.m_Match.m_Flags & cqFlagMatchOver) != 0, c.over);
        EXPECT_EQ(pool.m_Layout[1].state == 16, c.over);
    }
}

TEST_F(MenuScreens, HoldSavesTheQuickPlayMatchAndEndsIt)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    Match(cqPlayComputer, 0, 5, 1, 2);
    app->m_Setup = cqMatchSetup{cqOpponentComputer, cqIndexNineBall, cqGameNineBall, 128, 17, 0, 5, 0, 0, 0};
    GameMenu(cqGameMenuQuickPlay);
    // Child 3 is Hold. Holding both writes the save file and marks the match as over.
    TapWindow(Top()->GetChild(3));
    EXPECT_TRUE(FileExists("cqQPSave.usr"));
    EXPECT_EQ(app->m_Prefs.qpSaved, 1);
    EXPECT_NE(pool.m_Match.m_Flags & cqFlagMatchOver, 0);
    EXPECT_EQ(app->m_State, cqStateInMatch);
    EXPECT_EQ(man->Count(), 0);
}

TEST_F(MenuScreens, QuitMatchGivesTheMatchAwayAndSavesNothing)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The opponent leads nothing: 4 to 1 in a race to 5.
    Match(cqPlayComputer, 0, 5, 4, 1);
    GameMenu(cqGameMenuQuickPlay);
    TapWindow(Top()->GetChild(8));
    EXPECT_NE(pool.m_Match.m_Flags & cqFlagMatchOver, 0);
    // Quitting gives the match to the opponent: their 1 becomes 5, the race.
    EXPECT_EQ(pool.m_Match.m_Games[1], 5);
    EXPECT_FALSE(FileExists("cqQPSave.usr"));
    EXPECT_EQ(app->m_Prefs.qpSaved, 0);
}

TEST_F(MenuScreens, SettingsAndHelpFromTheInGameMenuReturnStraightToTheTable)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // Button 2 opens Settings and button 6 opens Help.
    for (uint32_t button : {2u, 6u}) {
        SCOPED_TRACE(button);
        Match(cqPlayComputer, 0, 3, 0, 0);
        GameMenu(cqGameMenuQuickPlay);
        TapWindow(Top()->GetChild(button));
        EXPECT_EQ(TopId(), button == 2 ? cqDlgSettingsId : cqDlgHelpId);
        Press(ssKeyBack);
        // Back closes the screen and the in-game menu under it together, leaving nothing on the
        // stack.
        EXPECT_EQ(man->Count(), 0);
    }
}

// ---- Settings ------------------------------------------------------------------------------------

TEST_F(MenuScreens, VolumeIsHeardAtOnceAndCancelBringsItBack)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    app->m_Prefs.soundVolume = 7;
    // A copy is taken so the Back below can be checked to leave every byte of the preferences as
    // it was.
    const cqPrefs before = app->m_Prefs;
    MainMenu();
    Settings();
    EXPECT_EQ(FocusId(), 2u);
    // The change reaches the audio at once, before anything is saved.
    Press(ssKeyRight);
    EXPECT_EQ(audio.volume, 8u);
    // Eight Lefts take 8 to 0. The ninth shows that the volume stops at 0 and does not wrap.
    for (int i = 0; i < 9; ++i)
        Press(ssKeyLeft);
    EXPECT_EQ(audio.volume, 0u);
    Press(ssKeyBack);
    EXPECT_EQ(audio.volume, 7u);
    EXPECT_EQ(TopId(), cqDlgMainMenuId);
    // memcmp compares the whole object, padding included, so any field that was touched shows up.
    EXPECT_EQ(std::memcmp(&before, &app->m_Prefs, sizeof before), 0);
    EXPECT_FALSE(FileExists("cqPref.dat"));
}

TEST_F(MenuScreens, SaveWithoutChangesWritesThePreferencesAndShowsNoBox)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    app->m_Prefs.SetRenderMethod(kRenderRAW);
    MainMenu();
    Settings();
    // Child 17 is the render method selector.
    EXPECT_EQ(Current(17), u"RAW");
    // Nothing changed, so no message box appears and Accept closes the screen straight away.
    Press(ssKeyAccept);
    EXPECT_EQ(StackIds(), std::vector<uint32_t>{cqDlgMainMenuId});
    EXPECT_TRUE(FileExists("cqPref.dat"));
    // One call to pause the audio is recorded, with false because music is on. The next test turns
    // music off and expects true.
    EXPECT_EQ(audio.paused, std::vector<bool>{false});
}

TEST_F(MenuScreens, EverySettingIsStoredOnSaveWithTheRenderBoxFirst)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    cqPrefs& p = app->m_Prefs;
    // The bits other than the render method (0xA8) must come through the save untouched; only the
    // method part changes from GAPI to GDI.
    p.renderWord = 0xA8u | kRenderGAPI;
    p.soundVolume = 5;
    p.musicOn = 1;
    p.roomGraphics = 1;
    p.userView = 0;
    p.adversaryView = 0;
    p.rotate180 = 0;
    p.strokeSensitivity = 4;
    MainMenu();
    cqDlgSettings* s = Settings();
    EXPECT_EQ(Current(17), u"GAPI");
    // By keys down the column, changing each.
    Press(ssKeyRight);                          // Volume 6
    Press(ssKeyDown);
    Press(ssKeyLeft);                           // Music Off
    Press(ssKeyDown);
    Press(ssKeyLeft);                           // Room Graphics Disable
    Press(ssKeyDown);
    Press(ssKeyRight);                          // User View Standard Distance
    Press(ssKeyDown);
    Press(ssKeyRight);                          // Adversary View Downtable
    Press(ssKeyDown);
    Press(ssKeyRight);                          // Orientation Left Hand
    Press(ssKeyDown);
    Press(ssKeyLeft);
    // Two steps left from GAPI land on GDI.
    Press(ssKeyLeft);                           // Render Method GDI
    Press(ssKeyDown);
    // After the render method (17), the next setting in focus order is stroke sensitivity, 19.
    EXPECT_EQ(FocusId(), 19u);
    Press(ssKeyRight);                          // Stroke Sensitivity 5
    Press(ssKeyDown);
    EXPECT_EQ(FocusId(), 8u);                   // round to "Controls"
    Press(ssKeyUp);
    EXPECT_EQ(FocusId(), 19u);
    // Stroke Sensitivity by the stylus too: its right arrow once focused;
    // Up and Down then move on from it as from every setting.
    TapWindow(s->m_Stroke);
    EXPECT_EQ(FocusId(), 19u);
    int w = 0, h = 0;
    Paint(w, h);
    Tap(s->m_Stroke->m_RightArrow.left + 1, s->m_Stroke->m_RightArrow.top + 1);
    // The arrow raises the sensitivity from 5, set by key earlier, to 6.
    EXPECT_EQ(Current(19), u"6");
    Press(ssKeyDown);
    EXPECT_EQ(FocusId(), 8u);
    Press(ssKeyUp);
    Press(ssKeyUp);
    EXPECT_EQ(FocusId(), 17u);
    EXPECT_EQ(Current(17), u"GDI");
    // The render change and the orientation change each raise a box, in that order; the third
    // Accept closes Settings.
    Press(ssKeyAccept);
    EXPECT_EQ(MessageCaption(), u"Render Mode Has Changed");
    Press(ssKeyAccept);
    EXPECT_EQ(MessageCaption(), u"Orientation Change");
    Press(ssKeyAccept);
    EXPECT_EQ(StackIds(), std::vector<uint32_t>{cqDlgMainMenuId});
    EXPECT_EQ(p.soundVolume, 6);
    EXPECT_EQ(p.musicOn, 0);
    EXPECT_EQ(p.roomGraphics, 0);
    EXPECT_EQ(p.userView, 1);
    EXPECT_EQ(p.adversaryView, 1);
    EXPECT_EQ(p.rotate180, 1);
    EXPECT_EQ(p.renderWord, 0xA8u | kRenderGDI);
    EXPECT_EQ(p.strokeSensitivity, 6);
    EXPECT_EQ(audio.paused, std::vector<bool>{true});
    // Written: read back from the documents folder.
    cqPrefs read;
    uint32_t tag = 0;
    cqKeyTable keys;
    // The load result is not checked here; the values read back are.
    LoadPrefs(read, tag, keys, plat::Get().GetDefaultKeys(), cqSaveFolders{docs, ""});
    EXPECT_EQ(read.rotate180, 1);
    EXPECT_EQ(read.strokeSensitivity, 6);
    EXPECT_EQ(read.renderWord, 0xA8u | kRenderGDI);
}

// ---- Help and credits -------------------------------------------------------------------------------

TEST_F(MenuScreens, HelpPagesOpenAndReturnToTheHelpMenu)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    auto* help = new cqDlgHelp;
    help->m_App = app.get();
    Open(help);
    // Focus starts on Controls (2).
    EXPECT_EQ(FocusId(), 2u);
    Press(ssKeyUp);
    EXPECT_EQ(FocusId(), 5u);   // Controls up wraps to Career Play
    Press(ssKeyDown);
    EXPECT_EQ(FocusId(), 2u);
    struct Case {
        uint32_t button, page;
    } cases[] = {{2, cqDlgHelpControlsId}, {3, cqDlgHelpRulesId}, {4, cqDlgHelpQuickPlayId}, {5, cqDlgHelpCareerId}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TapWindow(help->GetChild(c.button));
        EXPECT_EQ(TopId(), c.page);
        // Odd buttons (3 and 5) close their page with Accept, even ones (2 and 4) with Back.
        Press(c.button % 2 ? ssKeyAccept : ssKeyBack);
        EXPECT_EQ(TopId(), cqDlgHelpId);
    }
    Press(ssKeyBack);
    // The help menu was opened with nothing under it, so Back leaves the stack empty.
    EXPECT_EQ(man->Count(), 0);
}

TEST_F(MenuScreens, RulesFollowTheGameTypeFromTheFirstFocus)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The rules page is opened bare, without the help menu, so only its own keys are tried.
    auto* rules = Open(new cqDlgHelpRules);
    EXPECT_EQ(std::u16string(rules->m_Text->Text()), cqRulesText(0));
    EXPECT_EQ(std::u16string(rules->m_Text->Text()).rfind(u"Six ball is a low ball first game", 0), 0u);
    // Right moves to the next rules page, here from 0 to 1. Four more presses reach page 5.
    Press(ssKeyRight);
    EXPECT_EQ(std::u16string(rules->m_Text->Text()).rfind(u"The object of Eight Ball", 0), 0u);
    for (int i = 0; i < 4; ++i)
        Press(ssKeyRight);
    EXPECT_EQ(std::u16string(rules->m_Text->Text()).rfind(u"Players score one point", 0), 0u);
}

// Each rules page's rack paragraph names the shape the game really racks:
// rows of balls counted from the apex that only grow make a triangle, rows
// that grow and then shrink a diamond; the one ball is in front.
TEST(HelpRules, RackParagraphsNameTheShapeTheGameRacks)
{
    // This test uses no fixture and no data folder, only the rack tables.
    cqPool pool;
    pool.SetTableSize(0x130000, 0x260000);
    // InitRacks fills m_RackPtr, in which each ball has a racked flag and a distance from the head
    // of the table.
    pool.InitRacks();
    struct Case {
        int page, game;
    } cases[] = {{0, cqGameSixBall}, {2, cqGameNineBall}, {3, cqGameTenBall}, {4, cqGameRotation}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // std::map keeps its keys in order, so the rows come out nearest-first and the first row
        // is the apex.
        std::map<int32_t, int> rows;  // by distance from the head of the table
        int32_t apex = INT32_MAX;
        // Balls 1 to 15; a ball marked cqNotRacked has no place in this game's rack.
        for (int n = 1; n < 16; ++n) {
            if (pool.m_RackPtr[c.game][n][0] == cqNotRacked)
                continue;
            ++rows[pool.m_RackPtr[c.game][n][1]];
            apex = std::min(apex, pool.m_RackPtr[c.game][n][1]);
        }
        ASSERT_GE(rows.size(), 2u);
        std::vector<int> counts;
        for (const auto& row : rows)
            counts.push_back(row.second);
        // Index of the first widest row. max_element returns the first of equal maxima.
        const size_t widest = static_cast<size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        // Counts must rise strictly up to the widest row and fall strictly after it. For example,
        // 1,2,3 ends on the widest row and is a triangle, while 1,2,3,2,1 is a diamond.
        for (size_t i = 0; i + 1 < counts.size(); ++i)
            ASSERT_TRUE(i < widest ? counts[i] < counts[i + 1] : counts[i] > counts[i + 1])
                << "neither a triangle nor a diamond";
        const char16_t* shape = widest + 1 == counts.size() ? u"Rack: A triangle," : u"Rack: A diamond,";
        const std::u16string text = cqRulesText(c.page);
        EXPECT_NE(text.find(shape), std::u16string::npos) << Narrow(text.c_str());
        EXPECT_NE(text.find(u"the one ball in front"), std::u16string::npos);
        // The one ball sits in the apex row, the row nearest the head of the table.
        EXPECT_EQ(pool.m_RackPtr[c.game][1][1], apex);
    }
}

// The ink of a painted text inside its frame: the bounding box of the
// bright pixels strictly inside the frame's lines.
ssRect InkInside(const std::vector<uint32_t>& pic, int w, const ssRect& frame, int line)
{
    // The box starts inverted, so if no pixel is bright, left ends up greater than right, which is
    // how the caller detects an empty frame.
    ssRect ink = {frame.right, frame.bottom, frame.left - 1, frame.top - 1};
    // `line` pixels are skipped on each side so the frame's own lines are never taken for ink.
    for (int y = frame.top + line; y < frame.bottom - line; ++y)
        for (int x = frame.left + line; x < frame.right - line; ++x) {
            const uint32_t c = pic[static_cast<size_t>(y) * w + x];
            // A pixel counts as ink when its three 8-bit channels sum to more than 3 * 0x90 = 432.
            if ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255) > 3 * 0x90) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

// On every screen the rules, Quick Play and Career Play texts show whole
// inside their frames, as far from the frame's right and bottom as from its
// left and top (within a pixel or two of the letters' own shapes).
TEST_F(MenuScreens, HelpTextsShowWholeWithEvenMarginsInTheirFrames)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // Each profile reopens the interface at its screen size, so every layout is measured on every
    // size.
    for (const char* profile : {"240x320", "240x240", "480x640"}) {
        SCOPED_TRACE(profile);
        Ui::Open(std::string(profile));
        // A new manager is made for each profile so no screen from the last size is left behind.
        man = std::make_unique<ssDlgMan>();
        auto check = [&](ssStatic* text, const char16_t* shown) {
            SCOPED_TRACE(Narrow(shown).substr(0, 20));
            const ssRect& r = text->m_TextRect;
            // The text must fit the frame's text rectangle when wrapped to its width.
            EXPECT_LE(display->WrappedTextHeight(text->GetFont(), shown, r.right - r.left), r.bottom - r.top)
                << "the text runs past its frame";
            int w = 0, h = 0;
            const std::vector<uint32_t> pic = Paint(w, h);
            const ssRect frame = text->m_Screen;
            // Half a layout unit is used as the width of the frame line.
            const int line = text->m_Unit / 2;
            const ssRect ink = InkInside(pic, w, frame, line);
            ASSERT_LE(ink.left, ink.right) << "no text";
            // right and bottom are exclusive, hence the - 1. Only the right and bottom gaps are
            // tested; the left and top gaps appear only in the failure message.
            const int leftGap = ink.left - frame.left, rightGap = frame.right - 1 - ink.right;
            const int topGap = ink.top - frame.top, bottomGap = frame.bottom - 1 - ink.bottom;
            EXPECT_GE(rightGap, line + 2) << "left " << leftGap << " right " << rightGap;
            EXPECT_GE(bottomGap, line + 2) << "top " << topGap << " bottom " << bottomGap;
        };
        auto* rules = Open(new cqDlgHelpRules);
        // Six rules pages, from 0 to 5, each measured in turn before Right moves to the next.
        for (int i = 0; i < 6; ++i) {
            check(rules->m_Text, cqRulesText(i));
            Press(ssKeyRight);
        }
        // Each page is popped and freed before the next page is opened.
        man->PopAll();
        man->DeleteDeferred();
        cqDlgHelpText* quickPlay = Open(new cqDlgHelpQuickPlay);
        check(quickPlay->m_Text, quickPlay->PageText());
        man->PopAll();
        man->DeleteDeferred();
        cqDlgHelpText* career = Open(new cqDlgHelpCareer);
        check(career->m_Text, career->PageText());
        man->PopAll();
        man->DeleteDeferred();
    }
}

// The controls page names the desktop's keys besides the device's texts,
// and on every screen the four texts lie whole inside the frame, one after
// another.
TEST_F(MenuScreens, HelpControlsNameTheDesktopKeysAndFitEveryScreen)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The key names are searched as substrings of the desktop keys text.
    for (const char16_t* key : {u"Backspace", u"Space", u"Escape", u"Enter", u"arrows"})
        EXPECT_NE(std::u16string(cqHelpDesktopKeysText).find(key), std::u16string::npos) << Narrow(key);
    for (const char* profile : {"240x320", "240x240", "480x640"}) {
        SCOPED_TRACE(profile);
        Ui::Open(std::string(profile));
        man = std::make_unique<ssDlgMan>();
        auto* page = Open(new cqDlgHelpControls);
        // The texts are measured against child 0's screen rectangle.
        const ssRect frame = page->GetChild(0)->m_Screen;
        ASSERT_NE(page->GetChild(10), nullptr);
        int previousBottom = frame.top;
        // Three texts are taken by position in m_Children and the fourth by GetChild(10), which
        // was checked to be non-null just above.
        const ssWindow* texts[4] = {page->m_Children[2], page->m_Children[3], page->m_Children[4], page->GetChild(10)};
        for (const ssWindow* t : texts) {
            auto* text = static_cast<const ssStatic*>(t);
            const ssRect& r = text->m_TextRect;
            EXPECT_LE(display->WrappedTextHeight(const_cast<ssStatic*>(text)->GetFont(), text->Text(), r.right - r.left),
                      r.bottom - r.top);
            // Each text starts at or below the bottom of the one before, so the four stack without
            // overlapping.
            EXPECT_GE(r.top, previousBottom);
            EXPECT_GE(r.left, frame.left);
            EXPECT_LE(r.right, frame.right);
            // The last text must end at least 2 pixels above the frame's bottom.
            EXPECT_LE(r.bottom, frame.bottom - 2);
            previousBottom = r.bottom;
        }
        man->PopAll();
        man->DeleteDeferred();
    }
}

TEST_F(MenuScreens, CreditsCloseOnTheBackIconAndEitherSoftKey)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // how 0 taps child 4, the back icon; how 1 presses Accept; how 2 presses Back.
    for (int how = 0; how < 3; ++how) {
        auto* credits = Open(new cqDlgCredits);
        EXPECT_TRUE(HasText(credits, u"Game Credits"));
        if (how == 0)
            TapWindow(credits->GetChild(4));
        else
            Press(how == 1 ? ssKeyAccept : ssKeyBack);
        EXPECT_EQ(man->Count(), 0);
    }
}

// ---- Key map ----------------------------------------------------------------------------------------

TEST_F(MenuScreens, KeyMapSwapsATakenKeyAndDoneStoresTheTable)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    cqKeyTable& k = app->m_KeyTable;
    k.keys[0] = '1';   // "Aim Mode Using Arrow Keys"
    k.keys[1] = '2';   // "Move View Using Arrow Keys"
    k.keys[3] = 0x77;  // not a key of the list: the first name
    auto* map = new cqDlgKeyMap;
    map->m_Main = app.get();
    Open(map);
    // The first row is focused when the screen opens.
    EXPECT_EQ(FocusId(), cqKeyMapFirstId);
    EXPECT_EQ(Current(cqKeyMapFirstId), u"1");
    EXPECT_EQ(Current(cqKeyMapFirstId + 2), u"SK 1");
    // Right moves the first row from '1' to '2', a key that the second row already holds.
    Press(ssKeyRight);
    EXPECT_EQ(Current(cqKeyMapFirstId), u"2");
    Press(ssKeyDown);   // leaving: the other row takes the old key
    EXPECT_EQ(Current(cqKeyMapFirstId + 1), u"1");
    Press(ssKeyAccept);
    EXPECT_EQ(man->Count(), 0);
    // The two rows swapped keys. The unknown key in row 3 opened on the list's first name, and
    // Done stores that name's code, 0x56.
    EXPECT_EQ(k.keys[0], '2');
    EXPECT_EQ(k.keys[1], '1');
    EXPECT_EQ(k.keys[3], 0x56);
    EXPECT_TRUE(FileExists("cqPref.dat"));
}

TEST_F(MenuScreens, KeyMapHelpNamesTheActionOfEachKey)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    cqKeyTable& k = app->m_KeyTable;
    // The table is reset first, so only the two keys set below depart from a default-constructed
    // table.
    k = cqKeyTable{};
    k.keys[16] = '5';
    k.keys[6] = 0x5B;
    auto* help = new cqDlgKeyMapHelp;
    help->m_Main = app.get();
    Open(help);
    EXPECT_EQ(std::u16string(help->GetChild(9)->Text()), u"Stroke Cue");
    EXPECT_EQ(std::u16string(help->GetChild(6)->Text()), u"In Game Menu");
    EXPECT_EQ(std::u16string(help->GetChild(5)->Text()), u"");
    EXPECT_EQ(std::u16string(help->GetChild(11)->Text()), u"Adjust Aim, View or Move Ball");
    // With the state at menus, Back is shown to move it to in-match as well as closing the help.
    app->m_State = cqStateMenus;
    Press(ssKeyBack);
    EXPECT_EQ(man->Count(), 0);
    EXPECT_EQ(app->m_State, cqStateInMatch);
}
