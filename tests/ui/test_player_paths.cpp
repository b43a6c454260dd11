// The paths a new player takes through the screens, by stylus and by keys,
// on every screen profile: the career list and its keys, the nickname
// keyboard, the words beside the icons, the map by keys, the Quick Play
// goal kept, the in-game menu's own key and the credits.
#include <string>

#include "app/cqMatchSetup.h"
#include "app/cqMenus.h"
#include "app/cqPushScreen.h"
#include "tests/ui/CareerTestKit.h"
#include "app/cqDlgCareer.h"
#include "app/cqDlgCareerMap.h"
#include "app/cqDlgCareerNew.h"
#include "app/cqDlgCareerSelect.h"
#include "app/cqDlgCredits.h"
#include "app/cqDlgGameMenu.h"
#include "app/cqDlgHelp.h"
#include "app/cqDlgSettings.h"
#include "app/cqDlgMainMenu.h"
#include "app/cqDlgMessage.h"
#include "app/cqDlgOpponents.h"
#include "app/cqDlgQuickPlay.h"
#include "app/cqDlgWelcome.h"
#include "platform/Platform.h"
#include "ui/ssKeyboard.h"
#include "ui/ssScrollBar.h"
#include "ui/ssSelector.h"

using namespace careertest;

namespace {

// Drives the menu screens the way a new player would, by stylus taps and drags and by key presses,
// and checks where selection, focus, capture and the top of the dialog stack end up. The Paths
// fixture adds helpers that push the career list or the nickname screen and that empty the stack
// between cases. Layout tests loop over kProfiles, reopening the app on each profile and checking
// rectangles against its virtual display size. Inside, Labelled and Outside are the shared
// geometry and lookup helpers. kProfiles holds the four screen profiles those layout tests reopen
// with.
const char* const kProfiles[] = {"240x320", "320x240", "240x240", "480x640"};

// Edges are inclusive at the far side: a rect whose right equals w or whose bottom equals h still
// counts as inside, so a key ending at x 240 passes on a 240-wide profile.
bool Inside(const ssRect& r, int w, int h) { return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h; }

// The static of a screen showing exactly this text.
ssWindow* Labelled(ssDialog* dlg, const char16_t* text)
{
    // Only direct children are scanned; the first static whose whole text matches wins, and
    // nullptr comes back when none does, which callers assert against before tapping.
    for (size_t i = 0; i < dlg->ChildCount(); ++i) {
        ssWindow* c = dlg->Child(i);
        if (c->m_Kind == ssKindStatic && std::u16string(c->Text()) == text)
            return c;
    }
    return nullptr;
}

}  // namespace

class Paths : public Career {
protected:
    // Pushes the career list onto the app's stack and returns whatever TopAs gives for the new
    // top.
    cqDlgCareerSelect* OpenSelect()
    {
        PushCareerSelect(Stack(), *app);
        return TopAs<cqDlgCareerSelect>();
    }
    cqDlgNickname* OpenNickname()
    {
        // Pushing the new-career screen is expected to leave the nickname keyboard on top of it;
        // Escape from that keyboard later returns to this screen, as EscapeGoesBackAsNineDoes
        // checks.
        auto* screen = new cqDlgCareerNew;
        screen->m_Main = app.get();
        cqPushOnApp(Stack(), *app, screen);
        return TopAs<cqDlgNickname>();
    }
    void Clear()
    {
        // Pops every dialog, then runs the stack's deferred deletion so each case or profile
        // starts from an empty stack.
        Stack().PopAll();
        Stack().DeleteDeferred();
    }
};

// ---------------------------------------------------------------------------
// Career lists.

TEST_F(Paths, TheCareerListTakesTheKeysAfterEveryTapOnIt)
{
    // Three careers give rows 0 to 2, and careerIndex 0 makes row 0 the starting selection.
    for (const char* nick : {"ann", "bob", "cy"})
        AddCareer(nick, 0, 0, 75);
    app->m_Prefs.careerIndex = 0;
    cqDlgCareerSelect* select = OpenSelect();
    ASSERT_NE(select, nullptr);
    ssListBox* list = select->m_List;
    const int x = list->m_Screen.left + 30;
    // Centre of row r: list top plus inset and margin, r whole rows, then half a row; with a
    // 20-pixel row, row 1's centre lies 30 pixels below the first row's start.
    auto rowY = [&](int r) {
        return list->m_Screen.top + list->m_Inset.y + list->m_Margin.y + r * list->m_RowHeight + list->m_RowHeight / 2;
    };
    Tap(x, rowY(1));
    EXPECT_EQ(list->GetCurSel(), 1);
    // A tap on the dialog's background between the two row taps, so the later key presses show
    // that tapping the list again hands it the keys back.
    Tap(list->m_Screen.left + 2, select->m_Screen.bottom - 2 * list->m_Unit);   // the background
    Tap(x, rowY(0));
    EXPECT_EQ(list->GetCurSel(), 0);
    Press(ssKeyDown);
    EXPECT_EQ(list->GetCurSel(), 1) << "the list still takes the arrows";
    Press(ssKeyDown);
    EXPECT_EQ(list->GetCurSel(), 2);
    // Capture, focus child and the list's own focus flag must all agree, or Down would go
    // elsewhere.
    EXPECT_EQ(Top()->m_Capture, list);
    EXPECT_EQ(Top()->m_FocusChild, list);
    EXPECT_EQ(list->m_Focused, 1);
}

TEST_F(Paths, EveryListRowLiesInsideItsBoxOnEveryProfile)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Reopen(profile);
        app->m_Careers.Clear();
        // Sixteen careers with varied second and third arguments, enough rows that the keys must
        // scroll the list.
        for (int i = 0; i < 16; ++i)
            AddCareer(("player" + std::to_string(i)).c_str(), i % 6, i % 4, 75);
        app->m_Prefs.careerIndex = 0;
        ssListBox* list = OpenSelect()->m_List;
        ASSERT_GT(list->m_VisibleRows, 0);
        const ssRect box = list->ClientScreenRect();
        // Bottom edge of the last visible row, computed the same way as the row centres above.
        auto lastShownBottom = [&] {
            return list->m_Screen.top + list->m_Inset.y + list->m_Margin.y + list->m_VisibleRows * list->m_RowHeight;
        };
        EXPECT_LE(lastShownBottom(), box.bottom);
        // Twenty presses exceed the fifteen steps needed, so the selection must stop at the last
        // row, 15.
        for (int i = 0; i < 20; ++i)
            Press(ssKeyDown);
        EXPECT_EQ(list->GetCurSel(), 15);
        // The selection's row relative to m_TopRow must fall in 0 to m_VisibleRows minus 1, which
        // proves the list scrolled to show it.
        const int row = list->GetCurSel() - list->m_TopRow;
        EXPECT_GE(row, 0);
        EXPECT_LT(row, list->m_VisibleRows) << "the row reached by keys is among those drawn";
        EXPECT_LE(lastShownBottom(), box.bottom);
        Clear();
    }
}

// ---------------------------------------------------------------------------
// The nickname keyboard.

TEST_F(Paths, TheKeyboardLiesInsideTheScreenOnEveryProfile)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Reopen(profile);
        cqDlgNickname* nick = OpenNickname();
        ASSERT_NE(nick, nullptr);
        const ssKeyboard* kb = nick->m_Keyboard;
        // Rectangles are compared against the display's virtual size for the profile just opened.
        const int w = app->m_Display->m_VWidth, h = app->m_Display->m_VHeight;
        EXPECT_TRUE(Inside(kb->m_Edit, w, h));
        EXPECT_TRUE(Inside(kb->m_KeysRect, w, h));
        for (const ssButton* key : kb->m_Keys) {
            // The key's UTF-16 text is narrowed char by char for the trace, which is readable for
            // the plain key labels.
            SCOPED_TRACE(std::string(key->Text(), key->Text() + std::u16string(key->Text()).size()));
            EXPECT_TRUE(Inside(key->m_Screen, w, h));
            EXPECT_GE(key->m_Screen.left, kb->m_KeysRect.left);
            EXPECT_LE(key->m_Screen.right, kb->m_KeysRect.right);
            // Measure writes the text's width and height into tw and th.
            int tw = 0, th = 0;
            key->Measure(key->Text(), tw, th);
            EXPECT_LE(tw, key->Width()) << "the key's word fits on it";
        }
        Clear();
    }
}

TEST_F(Paths, NicknameTypedByTheComputerKeysDigitsTypeEnterAcceptsEscapeGoesBack)
{
    // The digits type on the keyboard's screen, though 3 and 9 are its
    // accept and back keys elsewhere; Enter accepts and Escape goes back.
    struct Case {
        // Each case types its keys, leaves with one key, then checks the nickname the new-career
        // screen received.
        const char* name;
        std::vector<uint32_t> keys;
        uint32_t leave;
        std::u16string nickname;   // the new career's after leaving
    };
    // The expected texts show capitals at the start and after a space only: J, O, space, B, 2, rub
    // out, Z, 3, 9, 0 builds Jo B2, the rub out drops the 2, then z and 390 follow, giving Jo
    // Bz390.
    const Case cases[] = {
        {"9 is a digit", {'A', 'B', '9'}, ssKeyEnter, u"Ab9"},
        {"3 is a digit", {'A', 'B', '3'}, ssKeyEnter, u"Ab3"},
        {"space, rub out, every digit", {'J', 'O', 0x20, 'B', '2', 0x08, 'Z', '3', '9', '0'}, ssKeyEnter,
         u"Jo Bz390"},
        {"escape drops the text", {'A', '9'}, plat::kVkEscape, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cqDlgNickname* nick = OpenNickname();
        ASSERT_NE(nick, nullptr);
        ssKeyboard* kb = nick->m_Keyboard;
        for (uint32_t key : c.keys)
            Press(key);
        // Asserted before the leaving key, so a digit that wrongly accepted or went back fails
        // here rather than later.
        ASSERT_EQ(Top(), nick) << "still typing";
        EXPECT_EQ(kb->m_Open, 1);
        Press(c.leave);
        // Both Enter and Escape must uncover the new-career screen; the Escape case expects its
        // nickname empty.
        auto* created = TopAs<cqDlgCareerNew>();
        ASSERT_NE(created, nullptr) << "the new career, never an empty page";
        EXPECT_EQ(std::u16string(created->m_Nickname->Text()), c.nickname);
        Clear();
    }
    // Below the last row of keys, inside the panel: nothing happens.
    cqDlgNickname* nick = OpenNickname();
    ssKeyboard* kb = nick->m_Keyboard;
    const ssButton* space = kb->Key(ssKeySpace);
    // x sits just inside the keys panel's left edge and y halfway between the space key's bottom
    // and the panel's bottom, a spot no key covers.
    Tap(kb->m_KeysRect.left + 3, space->m_Screen.bottom + (kb->m_KeysRect.bottom - space->m_Screen.bottom) / 2);
    EXPECT_EQ(Top(), nick);
    EXPECT_EQ(kb->m_Open, 1);
}

// ---------------------------------------------------------------------------
// Words beside the icons, Enter as the accept icon, a slide off a button.

TEST_F(Paths, AWordBesideAnIconActsAsTheIconAndEnterAcceptsAMessage)
{
    struct Case {
        const char16_t* word;
        int32_t result;
    };
    // OK is shown in a one-button box, No and Yes in a two-button box, as the ShowMessage call
    // below chooses; No must close with Cancel and the other two with OK.
    for (const Case& c : {Case{u"OK", ssResultOK}, Case{u"No", ssResultCancel}, Case{u"Yes", ssResultOK}}) {
        SCOPED_TRACE(std::string(c.word, c.word + std::u16string(c.word).size()));
        // A recording dialog sits under the box so the close notification, with the result in
        // lParam, can be read back.
        auto* below = new uitest::RecordingDialog;
        below->Create(app->m_Display.get(), nullptr, uitest::Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 77, 0);
        Stack().PushDialog(below, 0);
        auto* box = new cqDlgMessage;
        ASSERT_TRUE(box->Create(app->m_Display.get(), nullptr));
        box->ShowMessage(&Stack(), u"Caption", u"Text", std::u16string(c.word) == u"OK" ? 1 : 2);
        ssWindow* word = Labelled(box, c.word);
        ASSERT_NE(word, nullptr);
        TapWindow(word);
        ASSERT_EQ(Top(), below) << "the word closed the box";
        std::vector<uintptr_t> closed;
        for (const uitest::Note& n : below->notes)
            if (n.message == ssMsgDialogClosed)
                closed.push_back(n.lParam);
        // Exactly one close note is expected, so a word that fired twice would fail.
        EXPECT_EQ(closed, (std::vector<uintptr_t>{static_cast<uintptr_t>(c.result)}));
        Clear();
    }
    // An OK box alone on the emptied stack: Enter closing it leaves nothing on top.
    auto* box = new cqDlgMessage;
    ASSERT_TRUE(box->Create(app->m_Display.get(), nullptr));
    box->ShowMessage(&Stack(), u"Caption", u"Text", 1);
    Press(ssKeyEnter);
    EXPECT_EQ(Top(), nullptr) << "Enter is OK";

    // "Start" beside the accept icon of the career list.
    AddCareer("ann", 0, 0, 75);
    // A career with matches played and set as current makes Start open the map rather than the
    // message box seen in the next test.
    app->m_Careers.slots[0].matchesPlayed = 3;
    app->m_Career = &app->m_Careers.slots[0];
    cqDlgCareerSelect* select = OpenSelect();
    TapWindow(Labelled(select, u"Start"));
    EXPECT_NE(TopAs<cqDlgCareerMap>(), nullptr);
}

TEST_F(Paths, TheIconAWordWorksTakesTheFocusSoTheKeysGoOn)
{
    // No career: the word "Start" brings the box; after its OK the keys
    // still work the screen.
    cqDlgCareerSelect* select = OpenSelect();
    ssWindow* word = Labelled(select, u"Start");
    // The child at index 3 is taken as the accept icon beside the word Start.
    ssWindow* icon = select->GetChild(3);
    TapWindow(word);
    ASSERT_NE(TopAs<cqDlgMessage>(), nullptr);
    Press(ssKeyAccept);
    ASSERT_EQ(Top(), select);
    // After the box closes, focus sits on the icon and not on the word that was tapped, so Enter
    // and the arrows keep working.
    EXPECT_EQ(select->m_FocusChild, icon);
    EXPECT_EQ(icon->m_Focused, 1) << "the focus shows on the icon";
    EXPECT_EQ(word->m_Focused, 0);
    Press(ssKeyEnter);
    EXPECT_NE(TopAs<cqDlgMessage>(), nullptr) << "Enter works the icon";
    Press(ssKeyAccept);
    ASSERT_EQ(Top(), select);
    // The icon has no key links: Up goes on to the nearest control above.
    Press(ssKeyUp);
    EXPECT_EQ(select->m_FocusChild, select->m_List);
    EXPECT_EQ(select->m_Capture, select->m_List);
    EXPECT_EQ(icon->m_Focused, 0);
}

TEST_F(Paths, EscapeGoesBackAsNineDoes)
{
    // Every close note lands on this dialog, so each Escape's result can be read back.
    auto* below = new uitest::RecordingDialog;   // the main menu's place
    below->Create(app->m_Display.get(), nullptr, uitest::Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 77, 0);
    Stack().PushDialog(below, 0);
    // Collects the results of close notes and clears the notes so each check sees only its own
    // Escape.
    auto closedWith = [&] {
        std::vector<uintptr_t> results;
        for (const uitest::Note& n : below->notes)
            if (n.message == ssMsgDialogClosed)
                results.push_back(n.lParam);
        below->notes.clear();
        return results;
    };
    // A Yes/No box answers No, an OK box closes.
    for (int buttons : {1, 2}) {
        SCOPED_TRACE(buttons);
        auto* box = new cqDlgMessage;
        ASSERT_TRUE(box->Create(app->m_Display.get(), nullptr));
        box->ShowMessage(&Stack(), u"Caption", u"Text", buttons);
        Press(plat::kVkEscape);
        EXPECT_EQ(Top(), below);
        // Either box kind closes with Cancel on Escape.
        EXPECT_EQ(closedWith(), std::vector<uintptr_t>{static_cast<uintptr_t>(ssResultCancel)});
    }
    // The career list holding the keys leaves for the menu below.
    AddCareer("ann", 0, 0, 75);
    cqDlgCareerSelect* select = OpenSelect();
    // Up gives the list capture before Escape, so Escape is tested while the list holds the keys.
    Press(ssKeyUp);
    ASSERT_EQ(select->m_Capture, select->m_List);
    Press(plat::kVkEscape);
    EXPECT_EQ(Top(), below);
    // The nickname keyboard goes back to the new career, that to the list.
    ASSERT_NE(OpenNickname(), nullptr);
    Press(plat::kVkEscape);
    EXPECT_NE(TopAs<cqDlgCareerNew>(), nullptr);
    Press(plat::kVkEscape);
    EXPECT_NE(TopAs<cqDlgCareerSelect>(), nullptr);
    Press(plat::kVkEscape);
    EXPECT_EQ(Top(), below);
    // Settings: Escape is Cancel.
    auto* settings = new cqDlgSettings;
    settings->m_Main = app.get();
    cqPushOnApp(Stack(), *app, settings);
    ASSERT_EQ(TopAs<cqDlgSettings>(), settings);
    Press(plat::kVkEscape);
    EXPECT_EQ(Top(), below);
}

TEST_F(Paths, LiftingTheStylusOverAnotherMenuButtonDoesNothing)
{
    host->PushMainMenu();
    ssDialog* menu = Top();
    ASSERT_NE(menu, nullptr);
    // Children 3 and 9 are the press and release targets; a release over a different button than
    // the one pressed must fire neither.
    const ssPoint quick = Centre(menu->GetChild(3)), quit = Centre(menu->GetChild(9));
    Down(quick.x, quick.y);
    MoveTo(quit.x, quit.y);
    Up(quit.x, quit.y);
    // The state staying in menus shows the button under the lifted stylus did not act.
    EXPECT_EQ(app->m_State, cqStateMenus) << "the game did not quit";
    EXPECT_EQ(Top(), menu);
}

// ---------------------------------------------------------------------------
// The welcome pages, the map, the Quick Play goal and the in-game menu.

TEST_F(Paths, NineOnTheFirstWelcomePageGoesOnToTheNextPage)
{
    host->PushWelcomePages();
    ASSERT_EQ(Top()->m_Id, cqDlgWelcomeMenuId);
    // Back on the first welcome page moves to the second page instead of closing.
    Press(ssKeyBack);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->m_Id, cqDlgWelcomeGameId);
    Press(ssKeyBack);
    // Back on the second page closes it, leaving the stack empty.
    EXPECT_EQ(Top(), nullptr);
}

TEST_F(Paths, TheMapIsWorkedByKeysFromTheStart)
{
    // mapRoom 0 makes the first room's icon the starting focus.
    app->m_Career = &AddCareer("ann", 0, 0, 75, 2);
    app->m_Prefs.mapRoom = 0;
    PushCareerMap(Stack(), *app);
    auto* map = TopAs<cqDlgCareerMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_FocusChild, map->m_Icons[0]);
    EXPECT_EQ(map->m_Icons[0]->m_Focused, 1);
    // Each Up moves the selected room on by one: 0 to 1, then 1 to 2.
    Press(ssKeyUp);
    EXPECT_EQ(map->m_SelectedRoom, 1u);
    Press(ssKeyUp);
    EXPECT_EQ(map->m_SelectedRoom, 2u);
    Press(ssKeyEnter);
    auto* opp = TopAs<cqDlgOpponents>();
    ASSERT_NE(opp, nullptr);
    // Enter opens the opponents screen for the room selected by keys.
    EXPECT_EQ(opp->m_Room, 2u);
    Clear();
    // The room last entered has the focus when the map opens again.
    PushCareerMap(Stack(), *app);
    map = TopAs<cqDlgCareerMap>();
    EXPECT_EQ(map->m_FocusChild, map->m_Icons[2]);
}

TEST_F(Paths, EveryStraightPointsGoalComesBack)
{
    // Indexes at both ends and around 10, to catch goals that do not survive a round trip.
    for (int index : {0, 1, 9, 10, 11}) {
        SCOPED_TRACE(index);
        app->m_Prefs.qpGameType = cqIndexStraight;
        // Rooms are unlocked before the setup screen is pushed, so it is built with them.
        app->m_Prefs.roomsUnlocked = 5;
        host->PushQuickPlaySetup();
        auto* goal = static_cast<ssSelector*>(Top()->GetChild(6));
        goal->SetCurSel(index);
        Press(ssKeyAccept);   // Rack Em
        // The goal is 25 points per step: index 0 gives 25, index 9 gives 250, index 11 gives 300.
        EXPECT_EQ(app->m_Setup.pointsGoal, (index + 1) * 25);
        // Starting the match changed the state, so it is set back to menus before the setup screen
        // is opened again.
        app->m_State = cqStateMenus;
        Clear();
        host->PushQuickPlaySetup();
        goal = static_cast<ssSelector*>(Top()->GetChild(6));
        // The reopened screen must show the same goal index that was just played.
        EXPECT_EQ(goal->GetCurSel(), index);
        Clear();
    }
}

TEST_F(Paths, QuickPlayClearsTheHandicapSpotsACareerMatchLeft)
{
    // Leftover handicap spots, as a career match could leave them, must be zeroed when a Quick
    // Play match starts.
    app->m_Setup.spots1 = 3;
    app->m_Setup.spots2 = 5;
    app->m_Prefs.qpGameType = 2;
    host->PushQuickPlaySetup();
    Press(ssKeyAccept);   // Rack Em
    // The state moving to allocate shows Rack Em started the match before the spots are checked.
    EXPECT_EQ(app->m_State, cqStateAllocate);
    EXPECT_EQ(app->m_Setup.spots1, 0);
    EXPECT_EQ(app->m_Setup.spots2, 0);
}

TEST_F(Paths, TheMenuKeyClosesTheInGameMenuItOpened)
{
    // Escape, as the desktop key map gives the device's menu key.
    const uint32_t menuKey = 0x1B;
    // The menu slot of the key table is pointed at Escape so that key both opened and closes the
    // menu.
    app->m_KeyTable.keys[kKeySlotMenu] = static_cast<uint8_t>(menuKey);
    host->PushGameMenu(cqGameMenuCareer);
    ASSERT_NE(TopAs<cqDlgGameMenu>(), nullptr);
    Press(menuKey);
    EXPECT_EQ(Top(), nullptr);
    // Closing the in-game menu by its own key returns to the match.
    EXPECT_EQ(app->m_State, cqStateInMatch);
}

// ---------------------------------------------------------------------------
// Credits.

TEST_F(Paths, EveryCreditShowsAllItsLinesInsideTheScreen)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Reopen(profile);
        auto* credits = new cqDlgCredits;
        // The credits dialog is created and pushed directly rather than through the app.
        ASSERT_TRUE(credits->Create(app->m_Display.get(), nullptr));
        Stack().PushDialog(credits, 0);
        const int w = app->m_Display->m_VWidth, h = app->m_Display->m_VHeight;
        for (size_t i = 0; i < credits->ChildCount(); ++i) {
            const ssWindow* c = credits->Child(i);
            // Only statics are checked; other children are skipped.
            if (c->m_Kind != ssKindStatic)
                continue;
            const std::u16string text = c->Text();
            SCOPED_TRACE(std::string(text.begin(), text.end()));
            EXPECT_TRUE(Inside(c->m_Screen, w, h));
            int tw = 0, th = 0;
            // Statics with both bits of 0xC set in their style are measured with no width limit,
            // all others wrap at their own width, so th is the full height of their lines.
            const bool wraps = (c->m_Style & 0xC) != 0xC;
            c->Measure(c->Text(), tw, th, wraps ? c->Width() : 0);
            EXPECT_LE(th, c->Height()) << "every line whole, descenders too";
        }
        // The second names of the four roles that have two.
        for (const char16_t* second : {u"Pia Calloway", u"Marta Quill", u"Greer Halloran", u"Owen Thackery"})
            EXPECT_NE(Labelled(credits, second), nullptr);
        // No two statics overlap.
        for (size_t i = 0; i < credits->ChildCount(); ++i)
            for (size_t j = i + 1; j < credits->ChildCount(); ++j) {
                // Each unordered pair of children is visited once, since j starts after i.
                const ssWindow* a = credits->Child(i);
                const ssWindow* b = credits->Child(j);
                if (a->m_Kind != ssKindStatic || b->m_Kind != ssKindStatic)
                    continue;
                ssRect both;
                const std::u16string ta = a->Text(), tb = b->Text();
                // IntersectRect reports any overlap of the two screen rects; both texts are
                // printed when it does.
                EXPECT_FALSE(IntersectRect(both, a->m_Screen, b->m_Screen))
                    << std::string(ta.begin(), ta.end()) << " / " << std::string(tb.begin(), tb.end());
            }
        Clear();
    }
}

// ---------------------------------------------------------------------------
// Every screen on every profile.

namespace {

// The visible windows under w lying outside the screen, by their texts.
void Outside(const ssWindow* w, int width, int height, std::vector<std::string>& out)
{
    // Walks the whole child tree depth first; an invisible window is skipped with its entire
    // subtree, because the continue also skips the recursive call.
    for (size_t i = 0; i < w->ChildCount(); ++i) {
        const ssWindow* c = w->Child(i);
        if (!c->IsVisible())
            continue;
        if (!Inside(c->m_Screen, width, height)) {
            const std::u16string t = c->Text();
            // Each offender is reported by its text and id so the failure names the control.
            out.push_back(std::string(t.begin(), t.end()) + " id " + std::to_string(c->m_Id));
        }
        Outside(c, width, height, out);
    }
}

}  // namespace

TEST_F(Paths, EveryScreenKeepsItsControlsInsideTheScreenOnEveryProfile)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Reopen(profile);
        app->m_Careers.Clear();
        for (int i = 0; i < 16; ++i)
            AddCareer(("player" + std::to_string(i)).c_str(), i % 6, i % 4, 75, 6);
        // A current career is set so the career screens open with one.
        app->m_Career = &app->m_Careers.slots[0];
        const int w = app->m_Display->m_VWidth, h = app->m_Display->m_VHeight;
        // Checks the top dialog's own rect and every visible descendant, then clears the stack so
        // the next screen is pushed alone.
        auto check = [&](const char* name) {
            ASSERT_NE(Top(), nullptr) << name;
            std::vector<std::string> out;
            if (!Inside(Top()->m_Screen, w, h))
                out.push_back("the screen itself");
            Outside(Top(), w, h, out);
            EXPECT_TRUE(out.empty()) << name << ": " << ::testing::PrintToString(out);
            Clear();
        };
        host->PushMainMenu();
        check("main menu");
        host->PushWelcomePages();
        check("welcome menu page");
        // The second welcome page is pushed on its own, not by paging from the first.
        cqPushOnApp(Stack(), *app, new cqDlgWelcomeGame);
        check("welcome game page");
        host->PushQuickPlaySetup();
        check("quick play");
        auto* settings = new cqDlgSettings;
        settings->m_Main = app.get();
        cqPushOnApp(Stack(), *app, settings);
        check("settings");
        auto* help = new cqDlgHelp;
        help->m_App = app.get();
        cqPushOnApp(Stack(), *app, help);
        check("help");
        cqPushOnApp(Stack(), *app, new cqDlgHelpControls);
        check("help controls");
        cqPushOnApp(Stack(), *app, new cqDlgHelpRules);
        check("help rules");
        cqPushOnApp(Stack(), *app, new cqDlgHelpQuickPlay);
        check("help quick play");
        cqPushOnApp(Stack(), *app, new cqDlgHelpCareer);
        check("help career");
        cqPushOnApp(Stack(), *app, new cqDlgCredits);
        check("credits");
        OpenSelect();
        check("career select");
        auto* del = new cqDlgCareerDelete;
        del->m_Main = app.get();
        cqPushOnApp(Stack(), *app, del);
        check("career delete");
        OpenNickname();
        check("nickname");
        PushCareerMap(Stack(), *app);
        check("career map");
        host->PushGameMenu(cqGameMenuCareer);
        check("in-game menu");
        auto* box = new cqDlgMessage;
        ASSERT_TRUE(box->Create(app->m_Display.get(), nullptr));
        // A two-button box, one of the two layouts the message box offers.
        box->ShowMessage(&Stack(), u"Caption", u"Text", 2);
        check("message box");
    }
}
